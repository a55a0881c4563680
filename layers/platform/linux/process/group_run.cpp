// The run of an outside program in a process group of its own. Children are
// watched through a signalfd for SIGCHLD (blocked while the run lasts), so
// the wait is one poll over it, the signal pipe and the watched descriptors.
#include "layers/platform/linux/process/group_run.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <fstream>
#include <set>

#include "layers/platform/linux/process/linux_signals.h"

namespace taviron::platform::linux_host {

namespace {

using Clock = std::chrono::steady_clock;

// The last step: how long killed processes may take to be reaped before the
// door gives up on them (a process stuck in the kernel cannot be waited out).
constexpr std::chrono::milliseconds kReapGrace{2000};

int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
  return static_cast<int>(std::clamp<long long>(left.count(), 0, INT_MAX));
}

// Reaps every child that has ended; `program` is cleared once it is among
// them. True while any child is left.
bool ReapEnded(pid_t& program) {
  for (;;) {
    int status = 0;
    const pid_t ended = ::waitpid(-1, &status, WNOHANG);
    if (ended > 0) {
      if (ended == program) program = -1;
      continue;
    }
    if (ended == 0) return true;
    if (errno == EINTR) continue;
    return false;  // ECHILD: nothing is left
  }
}

void DrainSignalfd(int fd) {
  signalfd_siginfo info{};
  while (::read(fd, &info, sizeof info) == static_cast<ssize_t>(sizeof info)) {
  }
}

// The door's own children as the kernel lists them.
std::vector<pid_t> Children() {
  std::vector<pid_t> children;
  DIR* tasks = ::opendir("/proc/self/task");
  if (tasks == nullptr) return children;
  while (const dirent* task = ::readdir(tasks)) {
    if (task->d_name[0] == '.') continue;
    std::ifstream list(std::string("/proc/self/task/") + task->d_name + "/children");
    pid_t child = 0;
    while (list >> child) children.push_back(child);
  }
  ::closedir(tasks);
  return children;
}

// The controlling terminal when the door is its foreground, else -1.
int ForegroundTerminal() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::tcgetpgrp(fd) != ::getpgrp()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

// tcsetpgrp from a background group raises SIGTTOU, which would stop the
// caller: it is blocked around the call. Only async-signal-safe calls, so
// the child uses it too before exec.
void GiveTerminal(int tty, pid_t group) {
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigset_t old;
  ::sigprocmask(SIG_BLOCK, &ttou, &old);
  ::tcsetpgrp(tty, group);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

bool HungUp(const std::vector<pollfd>& watched, std::size_t from) {
  for (std::size_t i = from; i < watched.size(); ++i) {
    if ((watched[i].revents & (POLLHUP | POLLERR)) != 0) return true;
  }
  return false;
}

// Stops the group and every other descendant: each step's signal goes to the
// group and to each child as it appears (orphans come to the subreaper), and
// the next step follows at its time unless nothing is left.
void StopEverything(pid_t group, pid_t& program, int childSignals, const StopSteps& steps) {
  struct Step {
    int signo;
    Clock::time_point at;
  };
  const Clock::time_point start = Clock::now();
  const Step plan[] = {
      {SIGHUP, start}, {SIGTERM, start + steps.terminateAfter}, {SIGKILL, start + steps.killAfter}};
  const Clock::time_point giveUp = plan[2].at + kReapGrace;
  std::size_t step = 0;
  std::set<pid_t> signalled;  // in the current step
  bool groupSignalled = false;
  while (ReapEnded(program)) {
    const Clock::time_point now = Clock::now();
    if (now >= giveUp) return;
    if (step + 1 < std::size(plan) && now >= plan[step + 1].at) {
      ++step;
      signalled.clear();
      groupSignalled = false;
    }
    const int signo = plan[step].signo;
    if (!groupSignalled) {
      ::kill(-group, signo);
      if (signo != SIGKILL) ::kill(-group, SIGCONT);  // a stopped process must see it
      groupSignalled = true;
    }
    for (pid_t child : Children()) {
      if (!signalled.insert(child).second) continue;
      ::kill(child, signo);
      if (signo != SIGKILL) ::kill(child, SIGCONT);
    }
    const Clock::time_point next = step + 1 < std::size(plan) ? plan[step + 1].at : giveUp;
    pollfd watched{childSignals, POLLIN, 0};
    // An orphan taken over by the door is announced by nothing: a short
    // look again finds it while anything is left.
    const int timeout = std::min(MillisecondsUntil(next), 100);
    if (::poll(&watched, 1, timeout) > 0) DrainSignalfd(childSignals);
  }
}

}  // namespace

RunEnd RunInOwnGroup(const GroupRun& run, const StopSteps& steps) {
  ::prctl(PR_SET_CHILD_SUBREAPER, 1);

  // Everything the child needs is built before fork: between fork and exec
  // only async-signal-safe calls are allowed.
  std::vector<char*> argv;
  for (const std::string& word : run.argv) argv.push_back(const_cast<char*>(word.c_str()));
  argv.push_back(nullptr);
  const int nullDevice = run.nullStdio ? ::open("/dev/null", O_RDWR | O_CLOEXEC) : -1;
  const int tty = ForegroundTerminal();

  sigset_t childSet;
  sigemptyset(&childSet);
  sigaddset(&childSet, SIGCHLD);
  sigset_t oldMask;
  ::sigprocmask(SIG_BLOCK, &childSet, &oldMask);
  const int childSignals = ::signalfd(-1, &childSet, SFD_NONBLOCK | SFD_CLOEXEC);

  pid_t program = ::fork();
  if (program == 0) {
    ::setpgid(0, 0);
    if (tty >= 0) GiveTerminal(tty, ::getpid());
    for (int signo : {SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGPIPE, SIGTTOU, SIGCHLD})
      ::signal(signo, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (nullDevice >= 0) {
      for (int fd : {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}) ::dup2(nullDevice, fd);
    }
    if (::chdir(run.directory.c_str()) == 0) ::execv(run.program.c_str(), argv.data());
    ::_exit(127);
  }
  if (nullDevice >= 0) ::close(nullDevice);
  RunEnd end = RunEnd::NotStarted;
  if (program > 0) {
    const pid_t group = program;
    ::setpgid(program, group);  // as the child does: whichever comes first
    if (tty >= 0) GiveTerminal(tty, group);

    std::vector<pollfd> watched = {{childSignals, POLLIN, 0}, {-1, POLLIN, 0}};
    if (run.signals != nullptr) watched[1].fd = run.signals->Descriptor();
    for (int fd : run.hangUpWatch) {
      if (fd >= 0) watched.push_back({fd, 0, 0});
    }
    end = RunEnd::Finished;
    for (;;) {
      if (!ReapEnded(program) || program < 0) break;
      if (run.signals != nullptr && run.signals->Signalled()) {
        end = RunEnd::Stopped;
        break;
      }
      const int ready = ::poll(watched.data(), watched.size(), -1);
      if (ready < 0 && errno != EINTR) break;
      if (ready > 0 && (watched[0].revents & POLLIN) != 0) DrainSignalfd(childSignals);
      if (ready > 0 && HungUp(watched, 2)) {
        end = RunEnd::Stopped;
        break;
      }
    }
    StopEverything(group, program, childSignals, steps);
    if (tty >= 0) GiveTerminal(tty, ::getpgrp());
  }
  if (childSignals >= 0) ::close(childSignals);
  if (tty >= 0) ::close(tty);
  // A SIGCHLD still pending is discarded here: its default is to be ignored.
  ::sigprocmask(SIG_SETMASK, &oldMask, nullptr);
  return end;
}

}  // namespace taviron::platform::linux_host
