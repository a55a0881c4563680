// The command interpreter: the first word of the line is resolved like any
// DOS path and executed with execv, the other words passed as they are, so
// blanks are the only thing in the line that means anything.
#include "layers/platform/linux/process/linux_shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "layers/platform/linux/line/linux_serial.h"
#include "layers/platform/linux/process/group_run.h"

namespace taviron::platform::linux_host {

namespace {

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

std::string LinuxShell::FindProgram(std::string_view word) const {
  for (const char* suffix : {"", ".com", ".exe", ".bat", ".sh"}) {
    const std::string candidate = resolver_.Resolve(std::string(word) + suffix);
    if (IsPlainFile(candidate)) return candidate;
  }
  return {};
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
  GroupRun run;
  run.program = program;
  run.argv = words;
  run.argv.front() = program;
  run.directory = resolver_.WorkingDirectory();
  // Without a local console the door's terminal, if any, is the caller's
  // line: the program opens the line itself and may not write beside it.
  run.nullStdio = !onTerminal_;
  run.signals = signals_;
  if (line_ != nullptr) run.hangUpWatch.push_back(line_->InputDescriptor());
  if (onTerminal_ && ::isatty(STDIN_FILENO) == 1) run.hangUpWatch.push_back(STDIN_FILENO);

  // Like system(): a Ctrl-C or Ctrl-\ typed at the program while it owns the
  // terminal is meant for the program, not for the door waiting behind it.
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction oldInterrupt {};
  struct sigaction oldQuit {};
  ::sigaction(SIGINT, &ignore, &oldInterrupt);
  ::sigaction(SIGQUIT, &ignore, &oldQuit);
  RunInOwnGroup(run);
  ::sigaction(SIGINT, &oldInterrupt, nullptr);
  ::sigaction(SIGQUIT, &oldQuit, nullptr);
}

}  // namespace taviron::platform::linux_host
