// The listening adapter: accept() in poll, one forked process per call, and
// on SIGTERM (or SIGINT) every call is ended as a hang-up before it exits.
#include "programs/taviron-telnetd/listener.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <set>

#include "layers/process/signal_pipe.h"
#include "programs/taviron-telnetd/call.h"
#include "programs/taviron-telnetd/user_switch.h"

namespace taviron::telnetd {

namespace {

// ADDRESS:PORT, the port a number up to 65535 (0: any free port).
bool SplitAddress(const std::string& text, std::string& host, std::string& port) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 >= text.size()) return false;
  host = text.substr(0, colon);
  port = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  unsigned number = 0;
  const auto [end, failed] = std::from_chars(port.data(), port.data() + port.size(), number);
  if (failed != std::errc() || end != port.data() + port.size() || number > 65535) return false;
  return !host.empty();
}

int OpenListener(const std::string& address, std::string& shown) {
  std::string host;
  std::string port;
  if (!SplitAddress(address, host, port)) {
    Log("--listen wants ADDRESS:PORT with a port up to 65535, not " + address);
    return -1;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int failed = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (failed != 0) {
    Log(address + ": " + ::gai_strerror(failed));
    return -1;
  }
  int fd = -1;
  std::string why;
  for (addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
    fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
    if (fd < 0) continue;
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, at->ai_addr, at->ai_addrlen) != 0 || ::listen(fd, 64) != 0) {
      why = std::strerror(errno);
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) {
    Log(address + ": " + why);
    return -1;
  }
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
  char name[NI_MAXHOST] = {};
  char service[NI_MAXSERV] = {};
  ::getnameinfo(reinterpret_cast<sockaddr*>(&bound), size, name, sizeof name, service,
                sizeof service, NI_NUMERICHOST | NI_NUMERICSERV);
  shown = bound.ss_family == AF_INET6 ? "[" + std::string(name) + "]:" + service
                                      : std::string(name) + ":" + service;
  return fd;
}

void Reap(std::set<pid_t>& calls) {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(-1, &status, WNOHANG);
    if (done <= 0) return;
    calls.erase(done);
  }
}

}  // namespace

int ListenForCalls(const AdapterOptions& options) {
  std::string shown;
  const int listener = OpenListener(options.listen, shown);
  if (listener < 0) return 1;
  // The port is bound: root is no longer needed, and no call ever has it.
  if (std::string error; !options.user.empty() && !BecomeUser(options.user, error)) {
    Log(error);
    ::close(listener);
    return 1;
  }

  process::SignalPipe signals;
  signals.Catch({SIGCHLD, SIGTERM, SIGINT, SIGHUP});
  if (signals.Descriptor() < 0) {
    Log(std::string("signal pipe: ") + std::strerror(errno));
    return 1;
  }
  std::printf("listening on %s\n", shown.c_str());
  std::fflush(stdout);
  // Standard error is often the same terminal: the line is said once there.
  LogToSystemOnly("listening on " + shown);

  const pid_t self = ::getpid();
  std::set<pid_t> calls;
  bool ending = false;
  while (!ending) {
    pollfd watched[2] = {{listener, POLLIN, 0}, {signals.Descriptor(), POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if ((watched[1].revents & POLLIN) != 0) {
      for (int signo : signals.Take()) ending = ending || signo == SIGTERM || signo == SIGINT;
      Reap(calls);
    }
    if (ending || (watched[0].revents & POLLIN) == 0) continue;
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    if (static_cast<int>(calls.size()) >= options.maxCalls) {
      // Over the cap: told at once, without a process of its own.
      ::send(connection, kAllBusy, sizeof kAllBusy - 1, MSG_NOSIGNAL | MSG_DONTWAIT);
      ::send(connection, "\r\n", 2, MSG_NOSIGNAL | MSG_DONTWAIT);
      Log("call from " + PeerAddress(connection) + ": over the " +
          std::to_string(options.maxCalls) + " calls served at once");
      ::shutdown(connection, SHUT_WR);
      ::close(connection);
      continue;
    }
    const pid_t call = ::fork();
    if (call == 0) {
      // A listener killed outright ends its calls as hang-ups.
      ::prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (::getppid() != self) ::_exit(0);
      ::close(listener);
      ::_exit(ServeCall(connection, connection, PeerAddress(connection), options));
    }
    if (call > 0) calls.insert(call);
    ::close(connection);
  }

  ::close(listener);
  // Every call still running ends as if its caller had hung up.
  for (pid_t call : calls) ::kill(call, SIGTERM);
  while (!calls.empty()) {
    pollfd watched{signals.Descriptor(), POLLIN, 0};
    ::poll(&watched, 1, -1);
    signals.Take();
    Reap(calls);
  }
  Log("stopped");
  return 0;
}

}  // namespace taviron::telnetd
