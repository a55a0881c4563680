// Keys typed by a caller at a person's pace, for the tests that drive a
// built door over a real line: the door's line editor drops keys typed
// ahead, so each key waits for the echo of the one before.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string_view>

namespace taviron::e2e {

// Waits, pumping the line, until `done` or until `limit` has passed; false
// when the limit passed first.
using WaitFor =
    std::function<bool(const std::function<bool()>& done, std::chrono::milliseconds limit)>;

// Types `keys` one at a time through `type`, a moment after the one before
// (the door flushes after each key). A key that `received` (the count of
// bytes the caller has had) shows no echo of within a second is typed again,
// three times at most; Enter is typed once and not waited on. False when a
// key is never echoed.
inline bool TypeAtAPersonsPace(std::string_view keys,
                               const std::function<void(std::string_view)>& type,
                               const std::function<std::size_t()>& received,
                               const WaitFor& waitFor) {
  using std::chrono::milliseconds;
  for (const char key : keys) {
    const auto pause = std::chrono::steady_clock::now() + milliseconds(50);
    waitFor([&] { return std::chrono::steady_clock::now() >= pause; }, milliseconds(1000));
    if (key == '\r') {
      type("\r");
      continue;
    }
    bool echoed = false;
    for (int attempt = 0; attempt < 3 && !echoed; ++attempt) {
      const std::size_t before = received();
      type(std::string_view(&key, 1));
      echoed = waitFor([&] { return received() > before; }, milliseconds(1000));
    }
    if (!echoed) return false;
  }
  return true;
}

}  // namespace taviron::e2e
