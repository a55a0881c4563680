// Runs one lrzsz program (sz or rz) against the caller's line. The program
// talks through a socket pair that this side relays to and from the line, so
// it can be stopped when the caller never answers, and so that it cannot
// change the line's settings.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <string>
#include <utility>
#include <vector>

namespace taviron::tools {

struct ProtocolResult {
  bool succeeded = false;  // the program ended with exit status 0
  bool answered = false;   // the caller sent at least one byte
  double seconds = 0;
};

namespace detail {

// Moves what `from` has into `pending` (up to a bound), and what `pending`
// holds into `to`; false once `from` has reached its end.
inline bool Pump(int from, std::string& pending, bool readable) {
  if (!readable || pending.size() >= 65536) return true;
  char buffer[8192];
  const ssize_t got = ::read(from, buffer, sizeof buffer);
  if (got > 0) pending.append(buffer, static_cast<std::size_t>(got));
  return !(got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR));
}

inline void Flush(int to, std::string& pending, bool isSocket) {
  if (pending.empty()) return;
  const ssize_t put = isSocket ? ::send(to, pending.data(), pending.size(), MSG_NOSIGNAL)
                               : ::write(to, pending.data(), pending.size());
  if (put > 0) pending.erase(0, static_cast<std::size_t>(put));
  if (put < 0 && errno != EAGAIN && errno != EINTR) pending.clear();  // the far end is gone
}

}  // namespace detail

// Settings added to the program's environment.
using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs `arguments` (found through PATH) in `directory` with its standard
// input and output connected to `line`. When the caller has sent nothing
// `waitSeconds` after the start, the program is stopped.
inline ProtocolResult RunOverLine(int line, const std::vector<std::string>& arguments,
                                  const std::string& directory, int waitSeconds,
                                  const Environment& environment = {}) {
  using Clock = std::chrono::steady_clock;
  ProtocolResult result;
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return result;
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);

  const Clock::time_point start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) {
    ::dup2(pair[1], 0);
    ::dup2(pair[1], 1);
    ::signal(SIGPIPE, SIG_DFL);
    for (const auto& [name, value] : environment) ::setenv(name.c_str(), value.c_str(), 1);
    if (::chdir(directory.c_str()) == 0) ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pair[1]);
  if (child < 0) {
    ::close(pair[0]);
    return result;
  }
  const int program = pair[0];
  ::fcntl(program, F_SETFL, ::fcntl(program, F_GETFL) | O_NONBLOCK);
  const int lineFlags = ::fcntl(line, F_GETFL);
  ::fcntl(line, F_SETFL, lineFlags | O_NONBLOCK);

  std::string toProgram;
  std::string toLine;
  bool programOpen = true;
  bool lineOpen = true;
  int signalsSent = 0;
  Clock::time_point signalledAt;
  Clock::time_point programEndedAt;
  while (programOpen || (lineOpen && !toLine.empty())) {
    // Once the program has ended the line is no longer read: what the caller
    // sends then is for whoever reads the line next.
    const short lineEvents =
        lineOpen ? static_cast<short>((programOpen ? POLLIN : 0) | (toLine.empty() ? 0 : POLLOUT))
                 : 0;
    const short programEvents =
        static_cast<short>((programOpen ? POLLIN : 0) | (toProgram.empty() ? 0 : POLLOUT));
    pollfd fds[2] = {{lineOpen ? line : -1, lineEvents, 0}, {program, programEvents, 0}};
    if (::poll(fds, 2, 100) < 0 && errno != EINTR) break;

    const std::size_t before = toProgram.size();
    if (lineOpen && programOpen &&
        !detail::Pump(line, toProgram, fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      lineOpen = false;  // the caller's side is gone
    }
    if (toProgram.size() > before) result.answered = true;
    if (programOpen && !detail::Pump(program, toLine, fds[1].revents & (POLLIN | POLLHUP))) {
      programOpen = false;
      programEndedAt = Clock::now();
      toProgram.clear();
    }
    if (programOpen) detail::Flush(program, toProgram, true);
    if (lineOpen) detail::Flush(line, toLine, false);

    const Clock::time_point now = Clock::now();
    // A caller whose side stays open but no longer reads would keep the last
    // bytes from ever leaving: after the program has ended they get a few
    // seconds, then they are dropped.
    if (!programOpen && now - programEndedAt > std::chrono::seconds(10)) break;
    if (programOpen && signalsSent == 0) {
      const bool unanswered = !result.answered && now - start > std::chrono::seconds(waitSeconds);
      if (unanswered || !lineOpen) {
        ::kill(child, SIGTERM);
        signalsSent = 1;
        signalledAt = now;
      }
    } else if (programOpen && signalsSent == 1 && now - signalledAt > std::chrono::seconds(5)) {
      ::kill(child, SIGKILL);
      signalsSent = 2;
    }
  }
  ::close(program);
  ::fcntl(line, F_SETFL, lineFlags);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

}  // namespace taviron::tools
