// The base of the session fixtures: a session of the door on a fake machine.
// The layers above it add what one subsystem's tests need:
//   ConsoleFixture                 console tests       (console_fixtures.h)
//   Connected, Spied             caller services     (caller_fixtures.h)
// SpiedFixture, beside it, puts a SpyLine in place of the machine's line.
//   AreaDoor                     file areas          (area_fixtures.h)
//   TransferFixture                download check      (transfer_fixtures.h)
// Every layer names the machine `m` and the session `s`.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/session/session.h"
#include "layers/platform/fake/fake_machine.h"

namespace taviron::fixtures {

// A session on the fake machine with an hour allowed, remote unless asked
// otherwise; the fake clock stands at 12:00:00.
struct SessionFixture {
  explicit SessionFixture(bool remote = true);

  fake::FakeMachine m;
  Session s{m.platform};

  // What the caller received, all of it or since `mark` (a size of the sent bytes).
  const std::string& Sent() const { return m.line.sent; }
  std::string SentSince(std::size_t mark) const { return m.line.sent.substr(mark); }
  // The characters of `length` cells of a local row from `column`.
  std::string Cells(int row, int column, int length) const;
  int Foreground(int row, int column) const { return m.screen.At(row, column).foreground; }
  // The caller types these bytes, one per wait.
  void Type(std::string_view bytes) { m.clock.Script(fake::TypedByCaller(bytes)); }
};

// A line that records every group of bytes sent with the local screen as it
// stood at that moment, and calls the test back on each send and drain: the
// tests of which side is served first.
class SpyLine : public fake::FakeSerialLine {
 public:
  explicit SpyLine(const platform::ScreenModel& screen) : screen_(screen) {}

  struct Sending {
    std::string bytes;
    std::string screenBefore;  // the 25 local rows, joined
  };
  std::vector<Sending> sendings;
  std::function<void(std::string_view)> onSend;
  std::function<void()> onDrain;

  void Send(std::string_view bytes) override;
  void Drain() override;

 private:
  const platform::ScreenModel& screen_;
};

// A remote session whose line is a SpyLine. Keys come from the local keyboard
// only: the script's line bytes reach the machine's own line, not the spy.
struct SpiedFixture {
  SpiedFixture();

  fake::FakeMachine m;
  SpyLine line{m.screen};
  platform::Platform platform;
  Session s{platform};

  // True when every sending that holds `text` came before the local screen
  // showed it.
  bool SentBeforeShown(const std::string& text) const;
};

// The reason a session ended with while running `action`; nothing when the
// action returned normally.
std::optional<EndReason> EndReasonOf(const std::function<void()>& action);

}  // namespace taviron::fixtures
