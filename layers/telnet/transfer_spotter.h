// Spots a ZMODEM session in the bytes of one call, in either direction, so
// that the relay's adaptations to the caller's terminal stand aside while a
// transfer runs: from the first hex header ("**", ZDLE, "B") until the
// session's "OO" after a ZFIN header, a byte after ZFIN that no closing
// header or "OO" holds (the door's next screen, when the caller's program
// lost the "OO", as lrzsz does on a pseudo-terminal), a cancel (five CAN in
// a row), or a long silence on both sides.
#pragma once

#include <chrono>
#include <cstddef>
#include <string_view>

namespace taviron::telnet {

using Instant = std::chrono::steady_clock::time_point;

// With no byte either way for this long, a session is taken to have ended
// without its last words (a caller that dropped it, say).
inline constexpr std::chrono::seconds kTransferSilence{20};

class TransferSpotter {
 public:
  // Follows the next bytes of one direction (both directions share one
  // spotter) until a session starts or ends; returns how many were taken,
  // all of them when nothing changed. The bytes taken belong to the side
  // that Running() gave before the call: a start's header still to the
  // terminal (its bytes are ASCII and ZDLE, which no adaptation changes),
  // an end's last byte still to the transfer, except for an end by a byte
  // that cannot close a session: that byte is the terminal's, and is not
  // taken (0 bytes are taken when it comes first).
  std::size_t Advance(std::string_view bytes, Instant now, bool fromCaller);
  // Whether a session is running (after the bytes scanned so far).
  bool Running() const { return running_; }
  // Ends a session that has been silent for kTransferSilence by `now`.
  void Expire(Instant now);
  // When Expire would next end the running session.
  Instant SilenceEnds() const { return lastByte_ + kTransferSilence; }

 private:
  struct Direction {
    std::size_t matched = 0;  // bytes of the pattern being followed
    int cancels = 0;          // CAN bytes in a row
    char previous = 0;
  };
  enum class Change { None, Started, EndedAfter, EndedBefore };
  Change Step(Direction& direction, char byte);
  void End();

  bool running_ = false;
  bool finishing_ = false;  // a ZFIN header has passed
  Direction caller_;
  Direction door_;
  Instant lastByte_{};
};

}  // namespace taviron::telnet
