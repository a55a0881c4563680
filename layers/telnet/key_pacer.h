// Keys typed ahead or pasted, passed on to the door one at a time: the door
// reads one key, answers it and only then looks for the next, dropping
// what arrived meanwhile. A held key goes on once the door has answered
// the one before and its output has gone quiet, or, for a key the door
// does not answer at all, once it has stayed silent for a while.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace taviron::telnet {

using Instant = std::chrono::steady_clock::time_point;

// Quiet after an answer before the next key: the door writes a key's echo
// after it has thrown away what waited, so a short quiet is enough.
inline constexpr std::chrono::milliseconds kAnswerQuiet{25};
// A key that draws no answer (one the door ignores) holds the next this
// long: the door takes a key within a millisecond of its arrival when it
// waits for one.
inline constexpr std::chrono::milliseconds kNoAnswerWait{100};
// Keys held at most (a pasted name or two, a few lines). Beyond it the
// oldest go: the caller's latest keys are the ones that matter, and a flood
// is never more than this far ahead of them.
inline constexpr std::size_t kHeldKeysLimit = 128;

class KeyPacer {
 public:
  // Keys from the caller, appended to those held (the oldest dropped
  // beyond kHeldKeysLimit).
  void Hold(std::string_view keys);
  // The door wrote something at `now`.
  void DoorWrote(Instant now);
  // Passes the keys that are due at `now` to `toDoor`.
  void Release(Instant now, std::string& toDoor);
  // Passes every held key at once (a transfer starts), keeping their order.
  void ReleaseAll(std::string& toDoor);
  // Forgets every held key (a transfer starts from the door's side).
  void Drop();
  // When Release is next worth calling; nothing while no key is held.
  std::optional<Instant> NextRelease() const;

 private:
  Instant DueAt() const;

  std::string held_;
  std::optional<Instant> passedAt_;  // the last key passed on
  std::optional<Instant> answerAt_;  // the door's last output since then
};

}  // namespace taviron::telnet
