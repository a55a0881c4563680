// A call in the process that serves it. The node's lock, the pseudo-terminal
// (both ends held by this process, so the line stays up while the door
// opens and closes COM1) and the connection live exactly as long as the call.
#include "programs/taviron-telnetd/call.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "layers/telnet/line_relay.h"
#include "layers/telnet/pseudo_terminal.h"
#include "layers/telnet/telnet_codec.h"
#include "programs/taviron-telnetd/door_process.h"
#include "layers/process/node_lock.h"

namespace taviron::telnetd {

using process::NodeLock;
using process::TakeFreeNode;

namespace {

// How long a connection that is being closed may keep sending before it is
// cut: what the caller sends meanwhile is read and dropped, so that the close
// does not reset the connection and lose the last bytes sent to it.
constexpr int kLingerMs = 2000;

bool IsSocket(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// Ends the caller's connection after everything sent has left.
void CloseConnection(int in, int out) {
  if (!IsSocket(out)) return;
  ::shutdown(out, SHUT_WR);
  if (!IsSocket(in)) return;
  char discard[4096];
  for (;;) {
    pollfd watched{in, POLLIN, 0};
    if (::poll(&watched, 1, kLingerMs) <= 0) return;
    const ssize_t got = ::read(in, discard, sizeof discard);
    if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) return;
  }
}

// A short message to the caller, then the end of the call; the exit code.
int Refuse(int in, int out, const std::string& text) {
  telnet::SendAll(out, text + "\r\n");
  CloseConnection(in, out);
  return 0;
}

// The descriptor that the start command's output goes to: the adapter's
// standard error, unless that is the caller's socket.
int CommandOutput() {
  return IsSocket(STDERR_FILENO) ? -1 : STDERR_FILENO;
}

// Takes what has come on the call's signal descriptor: the signal that asks
// the call to end (SIGTERM, SIGHUP, SIGINT), or 0 for SIGCHLD only.
int TakeSignals(int signals) {
  int ending = 0;
  signalfd_siginfo info{};
  while (::read(signals, &info, sizeof info) == sizeof info) {
    if (info.ssi_signo != SIGCHLD) ending = static_cast<int>(info.ssi_signo);
  }
  return ending;
}

bool DoorEnded(pid_t door) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(door), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == door;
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

int ServeCall(int in, int out, const std::string& peer, const AdapterOptions& options) {
  const std::string who = peer.empty() ? std::string("a caller") : peer;
  std::optional<NodeLock> node = TakeFreeNode(options.nodes);
  if (!node) {
    Log("call from " + who + ": all nodes busy");
    return Refuse(in, out, kAllBusy);
  }
  const int signals = OpenCallSignals();
  std::string error;
  std::optional<telnet::PseudoTerminal> line = telnet::OpenPseudoTerminal(error);
  if (signals < 0 || !line || !telnet::LinkComEntry(node->Directory(), line->slavePath, error)) {
    Log("node " + std::to_string(node->Position()) + ": " + error);
    Refuse(in, out, kNodeUnavailable);
    return 1;
  }
  Log("call from " + who + " on node " + std::to_string(node->Position()));
  // Keys and their echoes are small writes: without this, one echo written
  // in two pieces waits for the caller's delayed acknowledgement (40 ms).
  const int on = 1;
  ::setsockopt(out, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);

  telnet::TelnetCodec codec;
  std::string greeting;
  codec.Greet(greeting);
  telnet::SendAll(out, greeting);

  if (!options.startCommand.empty()) {
    const int status = RunStartCommand(options.startCommand, node->Directory(), node->Position(),
                                       peer, CommandOutput());
    if (status != 0) {
      Log("node " + std::to_string(node->Position()) + ": start command ended with " +
          std::to_string(status));
      telnet::UnlinkComEntry(node->Directory(), line->slavePath);
      return Refuse(in, out, kNodeUnavailable);
    }
  }

  // The start command's SIGCHLD would otherwise stop the relay at once; a
  // SIGTERM that came meanwhile ends the call before the door starts.
  if (TakeSignals(signals) != 0) {
    telnet::UnlinkComEntry(node->Directory(), line->slavePath);
    CloseConnection(in, out);
    ::close(signals);
    return 0;
  }
  const pid_t door = StartDoor(options.door, node->Directory());
  if (door < 0) {
    Log("node " + std::to_string(node->Position()) + ": the door could not be started");
    telnet::UnlinkComEntry(node->Directory(), line->slavePath);
    Refuse(in, out, kNodeUnavailable);
    return 1;
  }

  bool callerGone = false;
  for (;;) {
    const telnet::RelayEnd end = telnet::RelayLine({in, out, line->master, signals}, &codec);
    if (end == telnet::RelayEnd::CallerClosed) {
      callerGone = true;
      break;
    }
    if (end == telnet::RelayEnd::DoorClosed) break;
    // Stopped: a signal came. A SIGCHLD of a door still running (none is
    // expected) sends the relay on.
    const int ending = TakeSignals(signals);
    if (ending != 0 || DoorEnded(door)) break;
  }

  int status = 0;
  if (DoorEnded(door)) {
    WaitForDoor(door, signals, -1, &status);
  } else {
    // The caller hung up (or the adapter is told to end): the door's line
    // goes down with SIGHUP, and it reads EIO from COM1 from now on.
    const std::string slavePath = line->slavePath;
    line.reset();
    HangUpDoor(door, signals);
    telnet::UnlinkComEntry(node->Directory(), slavePath);
    Log("node " + std::to_string(node->Position()) + ": " +
        (callerGone ? "the caller hung up" : "the call was ended"));
    if (!callerGone) CloseConnection(in, out);
    ::close(signals);
    return 0;
  }
  telnet::UnlinkComEntry(node->Directory(), line->slavePath);
  CloseConnection(in, out);
  // 127: the door could not be run (exec failed after the fork).
  Log("node " + std::to_string(node->Position()) +
      (WIFEXITED(status) && WEXITSTATUS(status) == 127
           ? std::string(": the door could not be run: ") + options.door
           : std::string(": the door ended")));
  ::close(signals);
  return 0;
}

}  // namespace taviron::telnetd
