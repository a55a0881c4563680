// The start of a child: everything it needs is built before fork, since
// between fork and exec only async-signal-safe calls are allowed.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "layers/process/child_process.h"
#include "layers/process/terminal_handover.h"

extern char** environ;

namespace taviron::process {

namespace {

// The environment the child gets: the parent's, with the setup's settings
// put in place of any of the same name.
std::vector<std::string> ChildEnvironment(const ChildSetup& setup) {
  std::vector<std::string> settings;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string_view setting = *entry;
    bool replaced = false;
    for (const auto& [name, value] : setup.environment) {
      replaced = replaced || (setting.size() > name.size() && setting.starts_with(name) &&
                              setting[name.size()] == '=');
    }
    if (!replaced) settings.emplace_back(setting);
  }
  for (const auto& [name, value] : setup.environment) settings.push_back(name + "=" + value);
  return settings;
}

// In the child: its group, its descriptors and its signals as a freshly
// started program has them, then the program.
// `passOn` is the child's own copy of the setup's passed descriptors.
[[noreturn]] void BecomeProgram(const ChildSetup& setup, char* const* argv, char* const* envp,
                                const int (&stdio)[3], std::span<int> passOn, int nullDevice,
                                int terminal, pid_t parent) {
  if (setup.grouping == Grouping::OwnGroup) ::setpgid(0, 0);
  if (setup.grouping == Grouping::OwnSession) ::setsid();
  if (terminal >= 0 && setup.grouping == Grouping::OwnGroup) GiveTerminal(terminal, ::getpid());
  for (int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTTOU, SIGCHLD})
    ::signal(signo, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (setup.parentDeathSignal != 0) {
    ::prctl(PR_SET_PDEATHSIG, setup.parentDeathSignal);
    // The parent may have died before the request was made.
    if (::getppid() != parent) ::raise(setup.parentDeathSignal);
  }
  // Copied above every place they go first, so that a source that is
  // itself one of those places is not overwritten before it is used.
  const int passed = static_cast<int>(passOn.size());
  const int above = 3 + passed;
  int sources[3];
  for (int fd = 0; fd < 3; ++fd) {
    const int from = stdio[fd] == kNullDevice ? nullDevice : stdio[fd];
    sources[fd] = from == kSameAsParent ? -1 : ::fcntl(from, F_DUPFD_CLOEXEC, above);
    if (from != kSameAsParent && sources[fd] < 0) ::_exit(127);
  }
  for (int& from : passOn) {
    from = ::fcntl(from, F_DUPFD_CLOEXEC, above);
    if (from < 0) ::_exit(127);
  }
  // dup2 leaves the copies without close-on-exec.
  for (int fd = 0; fd < 3; ++fd) {
    if (sources[fd] >= 0 && ::dup2(sources[fd], fd) < 0) ::_exit(127);
  }
  for (int at = 0; at < passed; ++at) {
    if (::dup2(passOn[static_cast<std::size_t>(at)], 3 + at) < 0) ::_exit(127);
  }
  // Nothing else of the parent's reaches the program.
  ::close_range(static_cast<unsigned>(above), ~0U, 0);
  if (!setup.directory.empty() && ::chdir(setup.directory.c_str()) != 0) ::_exit(127);
  ::execvpe(setup.program.c_str(), argv, envp);
  ::_exit(127);
}

}  // namespace

ChildProcess ChildProcess::Start(const ChildSetup& setup, std::string& error) {
  std::vector<char*> argv;
  for (const std::string& word : setup.argv) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  std::vector<std::string> settings;
  std::vector<char*> envp;
  if (!setup.environment.empty()) {
    settings = ChildEnvironment(setup);
    for (std::string& setting : settings) envp.push_back(setting.data());
    envp.push_back(nullptr);
  }
  const int stdio[3] = {setup.standardInput, setup.standardOutput, setup.standardError};
  std::vector<int> passOn = setup.passedDescriptors;
  const int nullDevice = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  const int terminal = setup.takeTerminal ? ForegroundTerminal() : -1;
  if (setup.adoptOrphans) ::prctl(PR_SET_CHILD_SUBREAPER, 1);

  const pid_t parent = ::getpid();
  const pid_t pid = ::fork();
  if (pid == 0) {
    BecomeProgram(setup, argv.data(), envp.empty() ? environ : envp.data(), stdio, passOn,
                  nullDevice, terminal, parent);
  }
  const int forkError = errno;
  if (nullDevice >= 0) ::close(nullDevice);
  ChildProcess child;
  if (pid < 0) {
    if (terminal >= 0) ::close(terminal);
    error = std::string("fork: ") + std::strerror(forkError);
    return child;
  }
  child.pid_ = pid;
  child.done_ = false;
  child.grouping_ = setup.grouping;
  child.adopted_ = setup.adoptOrphans;
  // As the child does: whichever comes first.
  if (setup.grouping == Grouping::OwnGroup) ::setpgid(pid, pid);
  if (terminal >= 0 && setup.grouping == Grouping::OwnGroup) {
    GiveTerminal(terminal, pid);
    child.terminal_ = terminal;
  } else if (terminal >= 0) {
    ::close(terminal);
  }
  child.pidfd_ = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
  return child;
}

std::string ProgramBesideSelf(const std::string& name) {
  char path[4096];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return name;
  const std::string self(path, static_cast<std::size_t>(length));
  return self.substr(0, self.find_last_of('/') + 1) + name;
}

}  // namespace taviron::process
