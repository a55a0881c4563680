// The listening adapter: accept() in poll, one forked process per call, the
// web front (--web) in the same poll, and on SIGTERM (or SIGINT) every call
// is ended as a hang-up before it exits.
#include "programs/taviron-telnetd/listener.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "layers/process/signal_pipe.h"
#include "programs/taviron-telnetd/call.h"
#include "programs/taviron-telnetd/listener_socket.h"
#include "programs/taviron-telnetd/node_checks.h"
#include "programs/taviron-telnetd/user_switch.h"
#include "programs/taviron-telnetd/web_front.h"
#include "programs/taviron-telnetd/web_page.h"

namespace taviron::telnetd {

namespace {

void Reap(std::set<pid_t>& calls) {
  for (;;) {
    int status = 0;
    const pid_t done = ::waitpid(-1, &status, WNOHANG);
    if (done <= 0) return;
    calls.erase(done);
  }
}

// The call's process: it holds nothing of the listening process but the
// caller's connection, so that a connection the listener closes (another
// web caller's, a page request) really closes. The listener's signal
// handlers are let go first: their pipe is among what is closed.
[[noreturn]] void RunCall(int connection, const std::string& peer, const AdapterOptions& options,
                          LineLayer layer, pid_t listener) {
  for (int signo : {SIGCHLD, SIGTERM, SIGINT, SIGHUP}) ::signal(signo, SIG_DFL);
  // A listener killed outright ends its calls as hang-ups.
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (::getppid() != listener) ::_exit(0);
  ::closelog();
  constexpr int kConnection = 3;
  if (connection != kConnection) ::dup2(connection, kConnection);
  ::fcntl(kConnection, F_SETFD, FD_CLOEXEC);
  ::close_range(kConnection + 1, ~0U, 0);
  ::openlog("taviron-telnetd", LOG_PID, LOG_DAEMON);
  ::_exit(ServeCall(kConnection, kConnection, peer, options, layer));
}

}  // namespace

int ListenForCalls(const AdapterOptions& options) {
  int listener = -1;
  std::string shown;
  if (!options.listen.empty()) {
    listener = OpenListeningSocket(options.listen, "--listen", shown);
    if (listener < 0) return 1;
  }

  process::SignalPipe signals;
  signals.Catch({SIGCHLD, SIGTERM, SIGINT, SIGHUP});
  if (signals.Descriptor() < 0) {
    Log(std::string("signal pipe: ") + std::strerror(errno));
    return 1;
  }

  const pid_t self = ::getpid();
  std::set<pid_t> calls;
  auto startCall = [&](int connection, const std::string& peer, LineLayer layer) {
    const pid_t call = ::fork();
    if (call == 0) RunCall(connection, peer, options, layer, self);
    if (call > 0) calls.insert(call);
    return call;
  };
  std::unique_ptr<WebFront> web;
  std::string webShown;
  if (!options.web.empty()) {
    const WebSettings settings{options.web, WebRoot(), BbsName(options.nodes.front()),
                               options.webOrigins};
    WebCalls webCalls{[&] { return static_cast<int>(calls.size()) < options.maxCalls; },
                      [&](int connection, const std::string& peer) {
                        return startCall(connection, peer, LineLayer::Raw);
                      }};
    web = WebFront::Open(settings, std::move(webCalls), webShown);
    if (!web) return 1;
  }
  // The ports are bound: root is no longer needed, and no call ever has it.
  if (std::string error; !options.user.empty() && !BecomeUser(options.user, error)) {
    Log(error);
    if (listener >= 0) ::close(listener);
    return 1;
  }
  if (listener >= 0) {
    std::printf("listening on %s\n", shown.c_str());
    // Standard error is often the same terminal: the line is said once there.
    LogToSystemOnly("listening on " + shown);
  }
  if (web) {
    std::printf("web page on %s\n", webShown.c_str());
    LogToSystemOnly("web page on " + webShown);
  }
  std::fflush(stdout);
  // Once, as the daemon starts, as the user the doors run as, after the
  // address taken is said; a call under inetd is a start of its own each
  // time, and the door's log names a fault of its node then.
  CheckNodesAtStart(options);

  bool ending = false;
  std::vector<pollfd> watched;
  // Once told to end, the loop goes on until every call has ended, so that
  // web lines still carry their calls' last words.
  while (!ending || !calls.empty()) {
    watched.clear();
    watched.push_back({signals.Descriptor(), POLLIN, 0});
    if (listener >= 0) watched.push_back({listener, POLLIN, 0});
    const std::size_t webFirst = watched.size();
    const int timeout = web ? web->Prepare(watched) : -1;
    if (::poll(watched.data(), watched.size(), timeout) < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if ((watched[0].revents & POLLIN) != 0) {
      bool told = false;
      for (int signo : signals.Take()) told = told || signo == SIGTERM || signo == SIGINT;
      Reap(calls);
      if (told && !ending) {
        ending = true;
        // Every call still running ends as if its caller had hung up.
        for (pid_t call : calls) ::kill(call, SIGTERM);
      }
    }
    if (web) web->Handle(watched, webFirst);
    if (ending) {
      if (listener >= 0) ::close(listener);
      listener = -1;
      if (web) web->StopAccepting();
      continue;
    }
    if (listener < 0 || (watched[1].revents & POLLIN) == 0) continue;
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
    startCall(connection, PeerAddress(connection), LineLayer::Telnet);
    ::close(connection);
  }

  if (listener >= 0) ::close(listener);
  web.reset();
  Log("stopped");
  return 0;
}

}  // namespace taviron::telnetd
