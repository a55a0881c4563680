// A call in the process that serves it. Each piece of the call is held by
// an owner that undoes it once, whichever way the call ends; they are
// declared so that they go in this order: the door stopped (after its line
// has gone), the COM1 entry removed, the node released, and last the
// caller's connection closed, so that a caller who redials at once finds
// the node free.
#include "programs/taviron-telnetd/call.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <optional>

#include "layers/process/node_lock.h"
#include "layers/process/poll_timeout.h"
#include "layers/process/signal_pipe.h"
#include "layers/telnet/caller_adaptations.h"
#include "layers/telnet/door_log_channel.h"
#include "layers/telnet/line_relay.h"
#include "layers/telnet/pseudo_terminal.h"
#include "layers/telnet/telnet_codec.h"
#include "programs/taviron-telnetd/door_process.h"

namespace taviron::telnetd {

namespace {

using process::Clock;

// How long a connection that is being closed may keep sending before it is
// cut, all told: what the caller sends meanwhile is read and dropped, so
// that the close does not reset the connection and lose the last bytes
// sent to it.
constexpr std::chrono::milliseconds kLinger{2000};

bool IsSocket(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// The caller's connection, ended once after everything sent has left.
class CallerConnection {
 public:
  CallerConnection(int in, int out) : in_(in), out_(out) {}
  ~CallerConnection() { Close(); }
  CallerConnection(const CallerConnection&) = delete;
  CallerConnection& operator=(const CallerConnection&) = delete;

  int In() const { return in_; }
  int Out() const { return out_; }
  void Say(const std::string& text) const { telnet::SendAll(out_, text + "\r\n"); }

  void Close() {
    if (closed_) return;
    closed_ = true;
    if (!IsSocket(out_)) return;
    ::shutdown(out_, SHUT_WR);
    if (!IsSocket(in_)) return;
    const Clock::time_point deadline = Clock::now() + kLinger;
    char discard[4096];
    for (;;) {
      const int left = process::MillisecondsUntil(deadline);
      if (left <= 0) return;
      pollfd watched{in_, POLLIN, 0};
      const int ready = ::poll(&watched, 1, left);
      if (ready < 0 && errno == EINTR) continue;
      if (ready <= 0) return;
      const ssize_t got = ::read(in_, discard, sizeof discard);
      if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return;
    }
  }

 private:
  int in_;
  int out_;
  bool closed_ = false;
};

// The descriptor that the start command's output goes to: the adapter's
// standard error, unless that is the caller's socket.
int CommandOutput() {
  return IsSocket(STDERR_FILENO) ? -1 : STDERR_FILENO;
}

// True when a signal that asks the call to end (SIGTERM, SIGHUP, SIGINT)
// has come since the last look; SIGCHLD only wakes the waits.
bool EndingSignalTaken(process::SignalPipe& signals) {
  const std::vector<int> taken = signals.Take();
  return std::any_of(taken.begin(), taken.end(), [](int signo) { return signo != SIGCHLD; });
}

}  // namespace

std::string PeerAddress(int socket) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (::getpeername(socket, reinterpret_cast<sockaddr*>(&address), &size) != 0) return {};
  char text[INET6_ADDRSTRLEN] = {};
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    if (::inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text) != nullptr) return text;
  } else if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    if (::inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text) != nullptr) return text;
  }
  return {};
}

int ServeCall(int in, int out, const std::string& peer, const AdapterOptions& options,
              LineLayer layer) {
  const bool telnetLayer = layer == LineLayer::Telnet;
  CallerConnection caller(in, out);
  const std::string who = peer.empty() ? std::string("a caller") : peer;
  std::optional<process::NodeLock> node = process::TakeFreeNode(options.nodes);
  if (!node) {
    Log("call from " + who + ": all nodes busy");
    caller.Say(kAllBusy);
    return 0;
  }
  const std::string nodeName = "node " + std::to_string(node->Position());
  process::SignalPipe signals;
  signals.Catch({SIGCHLD, SIGTERM, SIGHUP, SIGINT});
  std::string error = "no signal pipe";
  std::optional<telnet::PseudoTerminal> line;
  telnet::ComEntry comEntry;
  if (signals.Descriptor() >= 0) line = telnet::OpenPseudoTerminal(error);
  if (!line || !comEntry.Link(node->Directory(), line->slavePath, error)) {
    Log(nodeName + ": " + error);
    caller.Say(kNodeUnavailable);
    return 1;
  }
  Log("call from " + who + " on " + nodeName);
  if (!telnetLayer) {
    telnet::SendAll(out, std::string(kNodeMark) + std::to_string(node->Position()) + "\n");
  }
  // Keys and their echoes are small writes: without this, one echo written
  // in two pieces waits for the caller's delayed acknowledgement (40 ms).
  const int on = 1;
  ::setsockopt(out, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

  telnet::TelnetCodec codec;
  // The web page is an xterm.js terminal that shows code page 437 itself:
  // its line gets the adaptations of the xterm family (keys paced, DEL as
  // BS, a home after each clear) with the door's bytes left in code page 437.
  telnet::CallerAdaptations adaptations(telnetLayer ? options.charset
                                                    : telnet::CharsetChoice::Cp437);
  if (!telnetLayer) {
    std::string toPage;
    adaptations.TerminalTypeKnown("xterm", Clock::now(), toPage);
    telnet::SendAll(out, toPage);
  }
  if (telnetLayer) {
    std::string greeting;
    codec.Greet(greeting);
    telnet::SendAll(out, greeting);
  }

  if (!options.startCommand.empty()) {
    const std::optional<int> status =
        RunStartCommand(options.startCommand, node->Directory(), node->Position(), peer,
                        CommandOutput(), std::chrono::seconds(options.startLimitSeconds));
    if (status != 0) {
      Log(nodeName + (status ? ": start command ended with " + std::to_string(*status)
                             : ": start command still running after " +
                                   std::to_string(options.startLimitSeconds) + " s, stopped"));
      caller.Say(kNodeUnavailable);
      return 0;
    }
  }

  // The start command's SIGCHLD would otherwise stop the relay at once; a
  // SIGTERM that came meanwhile ends the call before the door starts.
  if (EndingSignalTaken(signals)) return 0;
  telnet::DoorLogChannel doorLog(CommandOutput() >= 0, "taviron-telnetd: " + nodeName + ": ");
  process::ChildProcess door = StartDoor(options.door, node->Directory(), doorLog, error);
  doorLog.CloseWriteEnd();
  if (!door.Started()) {
    Log(nodeName + ": the door could not be started: " + error);
    caller.Say(kNodeUnavailable);
    return 1;
  }

  bool callerGone = false;
  bool doorEnded = false;
  for (;;) {
    const telnet::RelayEnd end =
        telnet::RelayLine({caller.In(), caller.Out(), line->master, signals.Descriptor(),
                           doorLog.ReadEnd(), [&] { return doorLog.Forward(); }},
                          telnetLayer ? &codec : nullptr, &adaptations);
    if (end == telnet::RelayEnd::CallerClosed) {
      callerGone = true;
      break;
    }
    doorEnded = end == telnet::RelayEnd::DoorClosed || door.Ended();
    // Stopped: a signal came. A SIGCHLD of a door still running (one of
    // what it left behind) sends the relay on.
    if (EndingSignalTaken(signals) || doorEnded) break;
  }

  if (!doorEnded) {
    // The caller hung up (or the adapter is told to end): the door's line
    // goes down, so it reads EIO from COM1 from now on, and it is told as
    // hosts tell it.
    line.reset();
    door.Stop(process::kHangUpEscalation);
    doorLog.Finish();
    Log(nodeName + ": " + (callerGone ? "the caller hung up" : "the call was ended"));
    return 0;
  }
  const int status = door.Stop(process::kHangUpEscalation);
  doorLog.Finish();
  comEntry.Unlink();
  node.reset();
  // 127: the door could not be run (exec failed after the fork).
  if (process::ExitCode(status) == 127) {
    Log(nodeName + ": the door could not be run: " + options.door);
  } else {
    Log(nodeName + ": the door ended" +
        (telnetLayer && codec.DoorBytes() == 0 ? " before it sent anything to the caller" : ""));
  }
  // A door that ended without a word would leave the caller with a silent
  // hang-up. (Only the telnet layer counts the door's bytes; the web page
  // shows the hang-up itself.)
  if (telnetLayer && codec.DoorBytes() == 0) caller.Say(kNodeUnavailable);
  return 0;
}

}  // namespace taviron::telnetd
