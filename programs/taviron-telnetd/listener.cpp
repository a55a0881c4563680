// The listening adapter: accept() in poll, one forked process per call, and
// on SIGTERM (or SIGINT) every call is ended as a hang-up before it exits.
#include "programs/taviron-telnetd/listener.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>

#include "programs/taviron-telnetd/call.h"

namespace taviron::telnetd {

namespace {

bool SplitAddress(const std::string& text, std::string& host, std::string& port) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 >= text.size()) return false;
  host = text.substr(0, colon);
  port = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  return !host.empty();
}

int OpenListener(const std::string& address, std::string& shown) {
  std::string host;
  std::string port;
  if (!SplitAddress(address, host, port)) {
    Log("--listen wants ADDRESS:PORT, not " + address);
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

  sigset_t set;
  sigemptyset(&set);
  for (int signo : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) sigaddset(&set, signo);
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  const int signals = ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
  if (signals < 0) {
    Log(std::string("signalfd: ") + std::strerror(errno));
    return 1;
  }
  std::printf("listening on %s\n", shown.c_str());
  std::fflush(stdout);
  Log("listening on " + shown);

  std::set<pid_t> calls;
  bool ending = false;
  while (!ending) {
    pollfd watched[2] = {{listener, POLLIN, 0}, {signals, POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if ((watched[1].revents & POLLIN) != 0) {
      signalfd_siginfo info{};
      while (::read(signals, &info, sizeof info) == sizeof info) {
        if (info.ssi_signo == SIGTERM || info.ssi_signo == SIGINT) ending = true;
      }
      Reap(calls);
    }
    if (ending || (watched[0].revents & POLLIN) == 0) continue;
    const int connection = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (connection < 0) continue;
    const pid_t call = ::fork();
    if (call == 0) {
      ::close(listener);
      ::close(signals);
      ::_exit(ServeCall(connection, connection, PeerAddress(connection), options));
    }
    if (call > 0) calls.insert(call);
    ::close(connection);
  }

  ::close(listener);
  // Every call still running ends as if its caller had hung up.
  for (pid_t call : calls) ::kill(call, SIGTERM);
  while (!calls.empty()) {
    pollfd watched{signals, POLLIN, 0};
    ::poll(&watched, 1, -1);
    signalfd_siginfo info{};
    while (::read(signals, &info, sizeof info) == sizeof info) {
    }
    Reap(calls);
  }
  Log("stopped");
  return 0;
}

}  // namespace taviron::telnetd
