// The command interpreter: the first word of the line is resolved like any
// DOS path and executed with execv, the other words passed as they are, so
// blanks are the only thing in the line that means anything.
#include "layers/platform/linux/shell/linux_shell.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "layers/platform/linux/line/linux_serial.h"
#include "layers/platform/linux/signals/linux_signals.h"
#include "layers/process/child_process.h"

namespace taviron::platform::linux_host {

namespace {

// The run is stopped with SIGHUP to its group, SIGTERM 2 s later and
// SIGKILL 5 s after that; whatever it left behind when it ended by itself
// is stopped the same way.
constexpr process::Escalation kRunEscalation{SIGHUP, std::chrono::milliseconds(2000),
                                             std::chrono::milliseconds(5000)};

// True when `fd` reports its other side closed, without waiting.
bool HasHungUp(int fd) {
  if (fd < 0) return false;
  pollfd watched{fd, POLLIN, 0};
  return ::poll(&watched, 1, 0) > 0 && (watched.revents & (POLLHUP | POLLERR)) != 0;
}

bool IsBlank(char c) {
  return c == ' ' || c == '\t';
}

std::vector<std::string> Words(std::string_view line) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < line.size()) {
    while (at < line.size() && IsBlank(line[at])) ++at;
    const std::size_t start = at;
    while (at < line.size() && !IsBlank(line[at])) ++at;
    if (at > start) words.emplace_back(line.substr(start, at - start));
  }
  return words;
}

bool IsPlainFile(const std::string& hostPath) {
  struct stat info {};
  return ::stat(hostPath.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

}  // namespace

std::string FindDosProgram(const DosPathResolver& resolver, std::string_view word) {
  for (const char* suffix : {"", ".com", ".exe", ".bat", ".sh"}) {
    const std::string candidate = resolver.Resolve(std::string(word) + suffix);
    if (IsPlainFile(candidate)) return candidate;
  }
  return {};
}

std::string LinuxShell::FindProgram(std::string_view word) const {
  return FindDosProgram(resolver_, word);
}

std::string LinuxShell::RunShellCommand(std::string_view commandLine) {
  const std::vector<std::string> words = Words(commandLine);
  if (words.empty()) return "an empty command line";
  const std::string program = FindProgram(words.front());
  if (program.empty()) {
    return resolver_.Resolve(words.front()) + ": No such file or directory";
  }
  // A program without execute permission is handed over all the same: its
  // start fails in the child, and the terminal is given back as after a run.
  std::string whyNot;
  if (::access(program.c_str(), X_OK) != 0) {
    whyNot = program + ": not executable (" + std::strerror(errno) + ")";
  }
  view_.Suspend();
  RunAndWait(program, words);
  view_.Resume();
  view_.Present(screen_);
  return whyNot;
}

void LinuxShell::RunAndWait(const std::string& program, const std::vector<std::string>& words) {
  process::ChildSetup setup;
  setup.program = program;
  setup.argv = words;
  setup.argv.front() = program;
  setup.directory = resolver_.WorkingDirectory();
  // Without a local console the door's terminal, if any, is the caller's
  // line: the program opens the line itself and may not write beside it.
  const int stdio = onTerminal_ ? process::kSameAsParent : process::kNullDevice;
  setup.standardInput = setup.standardOutput = setup.standardError = stdio;
  setup.takeTerminal = true;
  setup.adoptOrphans = true;
  std::vector<int> hangUps;
  if (line_ != nullptr) hangUps.push_back(line_->InputDescriptor());
  if (onTerminal_ && ::isatty(STDIN_FILENO) == 1) hangUps.push_back(STDIN_FILENO);

  // Like system(): a Ctrl-C or Ctrl-\ typed at the program while it owns the
  // terminal is meant for the program, not for the door waiting behind it.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction oldInterrupt {};
  struct sigaction oldQuit {};
  ::sigaction(SIGINT, &ignore, &oldInterrupt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  std::string error;
  process::ChildProcess run = process::ChildProcess::Start(setup, error);
  if (run.Started()) {
    const process::WaitEnd end = run.Wait(
        {.signals = signals_ != nullptr ? signals_->Descriptor() : -1, .hangUps = hangUps});
    if (end == process::WaitEnd::HungUp) {
      // A line gone for good ends the session as the host's hang-up would;
      // so does the door's own terminal gone.
      if (line_ != nullptr && HasHungUp(line_->InputDescriptor())) {
        line_->HangUp();
      } else if (signals_ != nullptr) {
        signals_->Notify(SIGHUP);
      }
    }
    run.Stop(kRunEscalation);
  }
  ::sigaction(SIGINT, &oldInterrupt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
}

}  // namespace taviron::platform::linux_host
