// The relay loop of a call: one poll() over the caller's ends, the door's
// pseudo-terminal master and the stop descriptor. Each direction has one
// queue of at most kRelayQueueLimit bytes (plus one read's worth); a side is
// only read while the queue it feeds has room, so a side that stops reading
// stops the other instead of filling memory. With the caller's adaptations,
// the poll's time-out is their next deadline: nothing else wakes it.
#include "layers/telnet/line_relay.h"

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <string>
#include <string_view>

#include "layers/telnet/caller_adaptations.h"
#include "layers/telnet/telnet_codec.h"

namespace taviron::telnet {

namespace {

constexpr std::size_t kReadChunk = 16 * 1024;
// After the stop, what is left for the caller is sent while the caller keeps
// taking it; a caller that takes nothing for this long is given up.
constexpr int kFinalFlushIdleMs = 30000;
// How long SendAll waits for a full side to take anything.
constexpr int kSendIdleMs = 10000;

enum class Io { Done, Again, Closed };

// Reads at most one chunk into `into`; Closed at end of file or an error.
Io ReadChunk(int fd, std::string& into) {
  char buffer[kReadChunk];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      return Io::Done;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Io::Again;
    return Io::Closed;
  }
}

// Writes what the descriptor takes now from the front of `queue`.
Io WriteSome(int fd, std::string& queue) {
  while (!queue.empty()) {
    const ssize_t put = ::write(fd, queue.data(), queue.size());
    if (put > 0) {
      queue.erase(0, static_cast<std::size_t>(put));
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Io::Again;
    return Io::Closed;
  }
  return Io::Done;
}

class Relay {
 public:
  Relay(const RelayEnds& ends, TelnetCodec* codec, CallerAdaptations* adaptations)
      : ends_(ends), codec_(codec), adaptations_(adaptations) {
    toDoor_.reserve(kRelayQueueLimit + 2 * kReadChunk);
    toCaller_.reserve(kRelayQueueLimit + 2 * kReadChunk);
    scratch_.reserve(kReadChunk);
  }

  RelayEnd Run() {
    if (adaptations_ != nullptr) {
      adaptations_->Begin(Clock::now());
      LearnTerminalType();
    }
    for (;;) {
      const bool readCaller =
          toDoor_.size() < kRelayQueueLimit && toCaller_.size() < kRelayQueueLimit;
      // The door's first screen waits until the caller's terminal is known.
      const bool readDoor = toCaller_.size() < kRelayQueueLimit &&
                            (adaptations_ == nullptr || !adaptations_->Settling());
      pollfd watched[5] = {};
      int count = 0;
      const int callerInAt = Watch(watched, count, ends_.callerIn, readCaller ? POLLIN : 0);
      const int callerOutAt =
          Watch(watched, count, ends_.callerOut, toCaller_.empty() ? 0 : POLLOUT);
      const int doorAt =
          Watch(watched, count, ends_.ptyMaster,
                static_cast<short>((readDoor ? POLLIN : 0) | (toDoor_.empty() ? 0 : POLLOUT)));
      const int stopAt = ends_.stopFd >= 0 ? Watch(watched, count, ends_.stopFd, POLLIN) : -1;
      const int sideAt = sideOpen_ ? Watch(watched, count, ends_.sideFd, POLLIN) : -1;
      if (::poll(watched, static_cast<nfds_t>(count), Timeout()) < 0) {
        if (errno == EINTR) continue;
        return RelayEnd::Stopped;
      }
      if (adaptations_ != nullptr) adaptations_->Tick(Clock::now(), toDoor_, toCaller_);
      const short callerIn = watched[callerInAt].revents;
      const short callerOut = watched[callerOutAt].revents;
      const short door = watched[doorAt].revents;
      if (sideAt >= 0 && watched[sideAt].revents != 0) sideOpen_ = ends_.onSide();

      if (stopAt >= 0 && watched[stopAt].revents != 0) {
        DrainDoor();
        FinalFlush();
        return RelayEnd::Stopped;
      }
      if ((callerOut & POLLOUT) != 0 && WriteSome(ends_.callerOut, toCaller_) == Io::Closed)
        return RelayEnd::CallerClosed;
      if ((door & POLLOUT) != 0 && WriteSome(ends_.ptyMaster, toDoor_) == Io::Closed) {
        FinalFlush();
        return RelayEnd::DoorClosed;
      }
      if (readCaller && (callerIn & (POLLIN | POLLHUP | POLLERR)) != 0) {
        if (!FromCaller()) return RelayEnd::CallerClosed;
        // Passed on at once rather than after another pass through poll:
        // a key reaches the door one wake-up sooner.
        if (WriteSome(ends_.ptyMaster, toDoor_) == Io::Closed) {
          FinalFlush();
          return RelayEnd::DoorClosed;
        }
        if (WriteSome(ends_.callerOut, toCaller_) == Io::Closed) return RelayEnd::CallerClosed;
      } else if ((callerIn & (POLLHUP | POLLERR)) != 0 || (callerOut & (POLLERR | POLLHUP)) != 0) {
        // A socket reports POLLHUP once both directions are gone: nothing
        // can reach the caller any more, so waiting for room is pointless.
        return RelayEnd::CallerClosed;
      }
      if (readDoor && (door & (POLLIN | POLLHUP | POLLERR)) != 0) {
        if (!FromDoor()) {
          FinalFlush();
          return RelayEnd::DoorClosed;
        }
        if (WriteSome(ends_.callerOut, toCaller_) == Io::Closed) return RelayEnd::CallerClosed;
      } else if ((door & (POLLHUP | POLLERR)) != 0) {
        // The door's side closed while it was not read (its bytes held back
        // until the caller's terminal is known): what it wrote still goes.
        DrainDoor();
        FinalFlush();
        return RelayEnd::DoorClosed;
      }
    }
  }

 private:
  // Adds `fd` to the poll set, or ORs `events` into its entry when the same
  // descriptor is there already (a socket that is both caller ends).
  static int Watch(pollfd* watched, int& count, int fd, short events) {
    for (int i = 0; i < count; ++i) {
      if (watched[i].fd == fd) {
        watched[i].events = static_cast<short>(watched[i].events | events);
        return i;
      }
    }
    watched[count] = {fd, events, 0};
    return count++;
  }

  using Clock = std::chrono::steady_clock;

  // Milliseconds until the adaptations' next deadline (rounded up, so that
  // the wake finds it due); -1 for none.
  int Timeout() const {
    if (adaptations_ == nullptr) return -1;
    const std::optional<Instant> deadline = adaptations_->NextDeadline();
    if (!deadline) return -1;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now());
    return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, 60000));
  }

  // The terminal's type, once the telnet layer has its answer; a raw line
  // has none to give.
  void LearnTerminalType() {
    if (adaptations_ == nullptr || !adaptations_->Settling()) return;
    if (codec_ != nullptr && codec_->TerminalTypeAnswer() == TelnetCodec::TypeAnswer::Asked) return;
    adaptations_->TerminalTypeKnown(codec_ != nullptr ? codec_->TerminalType() : "", Clock::now(),
                                    toCaller_);
  }

  // Reads go through one buffer kept for the whole call: a flood costs no
  // allocation per read.
  bool FromCaller() {
    scratch_.clear();
    const Io io = ReadChunk(ends_.callerIn, scratch_);
    if (io == Io::Closed) return false;
    std::string& data = adaptations_ != nullptr ? decoded_ : toDoor_;
    if (adaptations_ != nullptr) decoded_.clear();
    if (codec_ != nullptr) {
      codec_->FromCaller(scratch_, data, toCaller_);
    } else {
      data += scratch_;
    }
    if (adaptations_ != nullptr) {
      LearnTerminalType();
      adaptations_->FromCaller(decoded_, Clock::now(), toDoor_, toCaller_);
    }
    return true;
  }

  bool FromDoor() {
    scratch_.clear();
    const Io io = ReadChunk(ends_.ptyMaster, scratch_);
    if (io == Io::Closed) return false;
    ToCaller(scratch_);
    return true;
  }

  void ToCaller(std::string_view bytes) {
    if (adaptations_ != nullptr) {
      adapted_.clear();
      adaptations_->FromDoor(bytes, Clock::now(), adapted_);
      bytes = adapted_;
    }
    if (codec_ != nullptr) {
      codec_->FromDoor(bytes, toCaller_);
    } else {
      toCaller_ += bytes;
    }
  }

  // Everything the door wrote before it ended is in the pty's buffer, which
  // is small and fixed: take all of it.
  void DrainDoor() {
    scratch_.clear();
    while (ReadChunk(ends_.ptyMaster, scratch_) == Io::Done) {
      ToCaller(scratch_);
      scratch_.clear();
    }
  }

  void FinalFlush() {
    while (!toCaller_.empty()) {
      pollfd out{ends_.callerOut, POLLOUT, 0};
      const int ready = ::poll(&out, 1, kFinalFlushIdleMs);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0 || (out.revents & POLLOUT) == 0) return;
      if (WriteSome(ends_.callerOut, toCaller_) == Io::Closed) return;
    }
  }

  RelayEnds ends_;
  TelnetCodec* codec_;
  CallerAdaptations* adaptations_;
  std::string decoded_;  // the caller's data, telnet taken out
  std::string adapted_;  // the door's bytes as the terminal needs them
  bool sideOpen_ = ends_.sideFd >= 0 && ends_.onSide != nullptr;
  std::string toDoor_;
  std::string toCaller_;
  std::string scratch_;
};

}  // namespace

RelayEnd RelayLine(const RelayEnds& ends, TelnetCodec* codec, CallerAdaptations* adaptations) {
  for (int fd : {ends.callerIn, ends.callerOut, ends.ptyMaster}) {
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK) == 0) ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
  }
  return Relay(ends, codec, adaptations).Run();
}

bool SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(put));
      continue;
    }
    if (put < 0 && errno == EINTR) continue;
    if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd out{fd, POLLOUT, 0};
      if (::poll(&out, 1, kSendIdleMs) <= 0) return false;
      continue;
    }
    return false;
  }
  return true;
}

}  // namespace taviron::telnet
