// The relay between one lrzsz program and the caller's line.
#include "programs/bimodem/protocol_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <initializer_list>
#include <optional>

#include "layers/process/child_process.h"
#include "layers/process/poll_timeout.h"
#include "programs/bimodem/repeated_replies.h"

namespace taviron::bimodem {

namespace {

using Clock = std::chrono::steady_clock;

// A program whose caller never answered, or whose line has gone, is asked
// to end, and killed 5 s later.
constexpr process::Escalation kUnansweredStop{SIGTERM, std::chrono::milliseconds(0),
                                              std::chrono::milliseconds(5000)};

// How long the last bytes for the line get once the program has ended.
constexpr std::chrono::seconds kLastBytesChance{10};

// Moves what `from` has into `pending` (up to a bound); false once `from` has
// reached its end.
bool Pump(int from, std::string& pending, bool readable) {
  if (!readable || pending.size() >= 65536) return true;
  char buffer[8192];
  const ssize_t got = ::read(from, buffer, sizeof buffer);
  if (got > 0) pending.append(buffer, static_cast<std::size_t>(got));
  return !(got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR));
}

// Writes what it can of `pending`; the bytes written.
std::string Flush(int to, std::string& pending, bool isSocket) {
  if (pending.empty()) return {};
  const ssize_t put = isSocket ? ::send(to, pending.data(), pending.size(), MSG_NOSIGNAL)
                               : ::write(to, pending.data(), pending.size());
  std::string written;
  if (put > 0) {
    written = pending.substr(0, static_cast<std::size_t>(put));
    pending.erase(0, static_cast<std::size_t>(put));
  }
  if (put < 0 && errno != EAGAIN && errno != EINTR) pending.clear();  // the far end is gone
  return written;
}

// The poll() timeout until the earliest of `deadlines`; -1 (no timeout)
// when there is none.
int TimeoutUntil(std::initializer_list<std::optional<Clock::time_point>> deadlines) {
  std::optional<Clock::time_point> first;
  for (const auto& deadline : deadlines) {
    if (deadline && (!first || *deadline < *first)) first = deadline;
  }
  return first ? process::MillisecondsUntil(*first) : -1;
}

// True when nothing written to the line waits in its output queue (a line
// that cannot tell counts as empty).
bool LineQueueEmpty(int line) {
  int queued = 0;
  return ::ioctl(line, TIOCOUTQ, &queued) != 0 || queued <= 0;
}

// Hands each complete line of `text` to the watcher, keeping a cut-off rest.
void PassLines(std::string& text, LineWatch& watch, bool all) {
  std::size_t start = 0;
  for (std::size_t end; (end = text.find_first_of("\r\n", start)) != std::string::npos;
       start = end + 1) {
    if (end > start) watch.ProgramSays(std::string_view(text).substr(start, end - start));
  }
  text.erase(0, start);
  if (all && !text.empty()) watch.ProgramSays(text);
  if (all || text.size() > 4096) text.clear();
}

}  // namespace

ProtocolResult RunOverLine(int line, const std::vector<std::string>& arguments,
                           const std::string& directory, int waitSeconds, LineWatch& watch,
                           const Environment& environment) {
  ProtocolResult result;
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return result;
  int errors[2];
  if (::pipe2(errors, O_CLOEXEC) != 0) {
    ::close(pair[0]);
    ::close(pair[1]);
    return result;
  }
  const Clock::time_point start = Clock::now();
  // In the transfer program's own process group: the door's stop of the
  // run reaches it as it reaches this program.
  process::ChildSetup setup;
  setup.program = arguments.front();
  setup.argv = arguments;
  setup.directory = directory;
  setup.standardInput = setup.standardOutput = pair[1];
  setup.standardError = errors[1];
  setup.grouping = process::Grouping::Shared;
  setup.environment = environment;
  std::string error;
  process::ChildProcess child = process::ChildProcess::Start(setup, error);
  child.SetEscalation(kUnansweredStop);
  ::close(pair[1]);
  ::close(errors[1]);
  if (!child.Started()) {
    ::close(pair[0]);
    ::close(errors[0]);
    return result;
  }
  const int program = pair[0];
  int errorPipe = errors[0];
  ::fcntl(program, F_SETFL, ::fcntl(program, F_GETFL) | O_NONBLOCK);
  ::fcntl(errorPipe, F_SETFL, ::fcntl(errorPipe, F_GETFL) | O_NONBLOCK);
  const int lineFlags = ::fcntl(line, F_GETFL);
  ::fcntl(line, F_SETFL, lineFlags | O_NONBLOCK);

  std::string toProgram;
  std::string toLine;
  RepeatedReplies replies;
  std::string said;
  bool programOpen = true;
  bool lineOpen = true;
  bool stopping = false;
  Clock::time_point programEndedAt;
  while (programOpen || (lineOpen && !toLine.empty())) {
    // Once the program has ended the line is no longer read: what the caller
    // sends then is for whoever reads the line next.
    const short lineEvents =
        lineOpen ? static_cast<short>((programOpen ? POLLIN : 0) | (toLine.empty() ? 0 : POLLOUT))
                 : 0;
    const short programEvents =
        static_cast<short>((programOpen ? POLLIN : 0) | (toProgram.empty() ? 0 : POLLOUT));
    // An ended program's socket is left out: its hang-up would end every wait.
    pollfd fds[3] = {{lineOpen ? line : -1, lineEvents, 0},
                     {programOpen ? program : -1, programEvents, 0},
                     {errorPipe, POLLIN, 0}};
    // The line's output queue cannot be polled for emptiness: while the
    // watcher awaits it, it is looked at every 20 ms. Otherwise the wait lasts
    // until the next deadline: the watcher's, the caller's first answer, the
    // next step of a stop, or the end of the last bytes' chance to leave.
    using std::chrono::milliseconds;
    const bool awaitingAnswer = programOpen && !stopping && !result.answered;
    const int timeout = TimeoutUntil(
        {watch.AwaitsDrain() ? std::optional(Clock::now() + milliseconds(20)) : std::nullopt,
         watch.NextTick(),
         awaitingAnswer ? std::optional(start + std::chrono::seconds(waitSeconds)) : std::nullopt,
         programOpen && stopping ? child.NextStopStep() : std::nullopt,
         programOpen ? std::nullopt : std::optional(programEndedAt + kLastBytesChance)});
    if (::poll(fds, 3, timeout) < 0 && errno != EINTR) break;
    const Clock::time_point now = Clock::now();

    if (fds[2].revents & (POLLIN | POLLHUP)) {
      char buffer[1024];
      const ssize_t got = ::read(errorPipe, buffer, sizeof buffer);
      if (got > 0) {
        said.append(buffer, static_cast<std::size_t>(got));
        PassLines(said, watch, false);
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        PassLines(said, watch, true);
        ::close(errorPipe);
        errorPipe = -1;
      }
    }
    const std::size_t before = toProgram.size();
    if (lineOpen && programOpen &&
        !Pump(line, toProgram, fds[0].revents & (POLLIN | POLLHUP | POLLERR))) {
      lineOpen = false;  // the caller's side is gone
    }
    if (toProgram.size() > before) {
      result.answered = true;
      watch.FromLine(std::string_view(toProgram).substr(before), now);
      const std::string passed = replies.Pass(std::string_view(toProgram).substr(before));
      toProgram.resize(before);
      toProgram += passed;
    }
    const std::size_t saidBefore = toLine.size();
    if (programOpen && !Pump(program, toLine, fds[1].revents & (POLLIN | POLLHUP))) {
      programOpen = false;
      programEndedAt = now;
      toProgram.clear();
    }
    if (toLine.size() > saidBefore) replies.ProgramSpoke();
    if (programOpen) Flush(program, toProgram, true);
    if (lineOpen) {
      const std::string written = Flush(line, toLine, false);
      if (!written.empty()) watch.ToLine(written, Clock::now());
    }
    if (watch.AwaitsDrain() && LineQueueEmpty(line)) watch.LineDrained(Clock::now());
    watch.Tick(now);

    // A caller whose side stays open but no longer reads would keep the last
    // bytes from ever leaving: after the program has ended they get a few
    // seconds, then they are dropped.
    if (!programOpen && now - programEndedAt >= kLastBytesChance) break;
    if (programOpen && !stopping) {
      const bool unanswered = !result.answered && now - start >= std::chrono::seconds(waitSeconds);
      if (unanswered || !lineOpen) {
        child.BeginStop(kUnansweredStop);
        stopping = true;
      }
    } else if (programOpen) {
      child.AdvanceStop();
    }
  }
  ::close(program);
  ::fcntl(line, F_SETFL, lineFlags);
  const int status = child.WaitForExit();
  if (errorPipe >= 0) {
    // The program has ended: what it still had to say is in the pipe.
    char buffer[1024];
    for (ssize_t got; (got = ::read(errorPipe, buffer, sizeof buffer)) > 0;) {
      said.append(buffer, static_cast<std::size_t>(got));
    }
    PassLines(said, watch, true);
    ::close(errorPipe);
  }
  result.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  result.succeeded = WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

}  // namespace taviron::bimodem
