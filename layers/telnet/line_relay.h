// Carries a call's bytes between the caller and the door's pseudo-terminal,
// through the telnet layer or raw, waiting only in poll().
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace taviron::telnet {

class CallerAdaptations;
class TelnetCodec;

// Bytes buffered per direction at most; a side is not read while the queue
// towards the other is full.
inline constexpr std::size_t kRelayQueueLimit = 64 * 1024;

enum class RelayEnd { CallerClosed, DoorClosed, Stopped };

// callerIn/callerOut may be the same socket. stopFd readable = stop (e.g. a
// signal pipe's descriptor or a pidfd of the door); -1 for none. On stop,
// what the door has already written to the master is drained and sent to
// the caller first.
// sideFd (-1 for none) is one more descriptor the relay's poll serves:
// onSide runs when it is readable, and returns false once it is done with.
struct RelayEnds {
  int callerIn;
  int callerOut;
  int ptyMaster;
  int stopFd;
  int sideFd = -1;
  std::function<bool()> onSide;
};

// Carries bytes both ways until one side ends; codec nullptr = raw. With
// `adaptations`, the door's bytes and the caller's keys go through them
// (their state lasts from one RelayLine to the next of the same call).
// Puts the three line descriptors in non-blocking mode.
RelayEnd RelayLine(const RelayEnds& ends, TelnetCodec* codec,
                   CallerAdaptations* adaptations = nullptr);

// Writes all of `bytes` outside the relay (a greeting, a last message),
// waiting in poll() while the far side is full; false when the descriptor
// fails or takes nothing for ten seconds. SIGPIPE is expected to be ignored.
bool SendAll(int fd, std::string_view bytes);

}  // namespace taviron::telnet
