// The life of a started child: its waits, its stop and the reaping of all
// it started.
#include "layers/process/child_process.h"

#include <dirent.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <sstream>

#include "layers/process/poll_timeout.h"
#include "layers/process/terminal_handover.h"

namespace taviron::process {

namespace {

// How long processes may take to be reaped after SIGKILL before the run
// gives up on them.
constexpr std::chrono::milliseconds kReapGrace{2000};
// How often a wait looks again when nothing it polls would wake it at the
// end it waits for (see its two uses).
constexpr int kLookAgainMs = 100;

// This process's children as the kernel lists them.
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

// True while a process of group `group` lives. Zombies do not count: an
// adopter that never reaps them (some container inits) would otherwise keep
// the group alive until the stop gives up.
bool GroupAlive(pid_t group) {
  if (::kill(-group, 0) != 0) return false;
  DIR* processes = ::opendir("/proc");
  if (processes == nullptr) return true;
  bool alive = false;
  while (const dirent* entry = ::readdir(processes)) {
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::ifstream stat(std::string("/proc/") + entry->d_name + "/stat");
    std::string line;
    std::getline(stat, line);
    // After the command's closing parenthesis: state, parent, group.
    const std::size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream fields(line.substr(close + 1));
    char state = 0;
    pid_t parent = 0;
    pid_t itsGroup = 0;
    if (fields >> state >> parent >> itsGroup && itsGroup == group && state != 'Z') {
      alive = true;
      break;
    }
  }
  ::closedir(processes);
  return alive;
}

struct Step {
  int signo;
  std::chrono::milliseconds after;  // from the start of the stop
};

std::vector<Step> Plan(const Escalation& steps) {
  std::vector<Step> plan = {{steps.first, std::chrono::milliseconds(0)}};
  const Step later[] = {{SIGTERM, steps.terminateAfter},
                        {SIGKILL, steps.terminateAfter + steps.killAfter}};
  for (const Step& step : later) {
    if (step.signo != plan.back().signo) plan.push_back(step);
  }
  return plan;
}

void ReadAndDrop(int& fd) {
  char bytes[4096];
  const ssize_t got = ::read(fd, bytes, sizeof bytes);
  if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) fd = -1;
}

}  // namespace

int ExitCode(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

ChildProcess::~ChildProcess() {
  if (!done_) Stop(escalation_);
  Release();
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept {
  *this = std::move(other);
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
  if (this != &other) {
    if (!done_) Stop(escalation_);
    Release();
    pid_ = std::exchange(other.pid_, -1);
    pidfd_ = std::exchange(other.pidfd_, -1);
    terminal_ = std::exchange(other.terminal_, -1);
    status_ = other.status_;
    reaped_ = other.reaped_;
    done_ = std::exchange(other.done_, true);
    grouping_ = other.grouping_;
    adopted_ = other.adopted_;
    escalation_ = other.escalation_;
    stopBegan_ = other.stopBegan_;
    stepsSent_ = other.stepsSent_;
  }
  return *this;
}

void ChildProcess::Release() {
  if (pidfd_ >= 0) ::close(std::exchange(pidfd_, -1));
  if (terminal_ >= 0) {
    GiveTerminal(terminal_, ::getpgrp());
    ::close(std::exchange(terminal_, -1));
  }
}

bool ChildProcess::Ended() {
  if (pid_ <= 0 || reaped_) return true;
  siginfo_t info{};
  if (::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
    return errno == ECHILD;
  return info.si_pid == pid_;
}

void ChildProcess::Signal(int signo) {
  if (pid_ <= 0) return;
  if (grouping_ != Grouping::Shared) {
    ::kill(-pid_, signo);
  } else if (!reaped_) {
    ::kill(pid_, signo);
  }
}

WaitEnd ChildProcess::Wait(const WaitWatch& watch) {
  std::vector<pollfd> watched = {{reaped_ ? -1 : pidfd_, POLLIN, 0}, {watch.signals, POLLIN, 0}};
  for (int fd : watch.hangUps) watched.push_back({fd, 0, 0});
  const std::size_t firstReadable = watched.size();
  for (int fd : watch.readable) watched.push_back({fd, POLLIN, 0});
  for (;;) {
    if (Ended()) return WaitEnd::Ended;
    int timeout = watch.deadline ? MillisecondsUntil(*watch.deadline) : -1;
    // Without a pidfd (pidfd_open refused, as on kernels before 5.3) nothing
    // polled becomes ready when the program ends, and no SIGCHLD is caught
    // for it, so the wait checks with waitid every kLookAgainMs instead.
    if (pidfd_ < 0) timeout = timeout < 0 ? kLookAgainMs : std::min(timeout, kLookAgainMs);
    const int ready = ::poll(watched.data(), watched.size(), timeout);
    if (ready < 0 && errno != EINTR) return WaitEnd::TimedOut;
    if (Ended()) return WaitEnd::Ended;
    if (ready > 0 && (watched[1].revents & POLLIN) != 0) return WaitEnd::Signal;
    for (std::size_t i = 2; ready > 0 && i < firstReadable; ++i) {
      if ((watched[i].revents & (POLLHUP | POLLERR)) != 0) return WaitEnd::HungUp;
    }
    for (std::size_t i = firstReadable; ready > 0 && i < watched.size(); ++i) {
      if (watched[i].revents != 0) return WaitEnd::Readable;
    }
    if (watch.deadline && Clock::now() >= *watch.deadline) return WaitEnd::TimedOut;
  }
}

int ChildProcess::WaitForExit() {
  if (pid_ <= 0) return status_;
  while (!reaped_) {
    int status = 0;
    const pid_t ended = ::waitpid(pid_, &status, 0);
    if (ended == pid_) status_ = status;
    if (ended == pid_ || (ended < 0 && errno != EINTR)) reaped_ = true;
  }
  if (!ReapEnded()) {
    done_ = true;
    Release();
  }
  return status_;
}

bool ChildProcess::ReapEnded() {
  if (adopted_) {
    // Every child of this process belongs to the run.
    for (;;) {
      int status = 0;
      const pid_t ended = ::waitpid(-1, &status, WNOHANG);
      if (ended > 0) {
        if (ended == pid_) {
          status_ = status;
          reaped_ = true;
        }
        continue;
      }
      if (ended == 0) return true;
      if (errno == EINTR) continue;
      reaped_ = true;  // ECHILD: nothing is left
      return false;
    }
  }
  if (!reaped_) {
    int status = 0;
    const pid_t ended = ::waitpid(pid_, &status, WNOHANG);
    if (ended == pid_) status_ = status;
    if (ended == pid_ || (ended < 0 && errno == ECHILD)) reaped_ = true;
    if (!reaped_) return true;
  }
  // Members of its group that are not this process's children are reaped
  // by whoever adopted them.
  return grouping_ != Grouping::Shared && GroupAlive(pid_);
}

void ChildProcess::SignalRun(int signo, std::vector<pid_t>& signalled) {
  const auto send = [signo](auto deliver) {
    deliver(signo);
    if (signo != SIGKILL) deliver(SIGCONT);  // a stopped process must see it
  };
  if (signalled.empty()) {
    send([this](int s) { Signal(s); });
    signalled.push_back(pid_);
  }
  if (!adopted_) return;
  for (pid_t child : Children()) {
    if (std::find(signalled.begin(), signalled.end(), child) != signalled.end()) continue;
    signalled.push_back(child);
    send([child](int s) { ::kill(child, s); });
  }
}

int ChildProcess::Stop(const Escalation& steps, int drain) {
  if (done_) return status_;
  const std::vector<Step> plan = Plan(steps);
  const Clock::time_point start = Clock::now();
  const Clock::time_point giveUp = start + plan.back().after + kReapGrace;
  std::size_t step = 0;
  std::vector<pid_t> signalled;  // in the current step
  while (ReapEnded()) {
    const Clock::time_point now = Clock::now();
    if (now >= giveUp) break;
    if (step + 1 < plan.size() && now >= start + plan[step + 1].after) {
      ++step;
      signalled.clear();
    }
    SignalRun(plan[step].signo, signalled);
    const Clock::time_point next = step + 1 < plan.size() ? start + plan[step + 1].after : giveUp;
    int timeout = MillisecondsUntil(next);
    // The pidfd announces only the program's own end. Orphans this process
    // adopted, and members of the program's group once the program itself is
    // reaped, end without anything polled becoming ready (and so does the
    // program when there is no pidfd), so the stop checks again every
    // kLookAgainMs instead of sleeping until the escalation's next step.
    if (adopted_ || reaped_ || pidfd_ < 0) timeout = std::min(timeout, kLookAgainMs);
    pollfd watched[2] = {{reaped_ ? -1 : pidfd_, POLLIN, 0}, {drain, POLLIN, 0}};
    if (::poll(watched, 2, timeout) > 0 && (watched[1].revents & (POLLIN | POLLHUP | POLLERR)))
      ReadAndDrop(drain);
  }
  done_ = true;
  Release();
  return status_;
}

void ChildProcess::BeginStop(const Escalation& steps) {
  escalation_ = steps;
  stopBegan_ = Clock::now();
  stepsSent_ = 0;
  AdvanceStop();
}

void ChildProcess::AdvanceStop() {
  if (pid_ <= 0 || stopBegan_ == Clock::time_point{}) return;
  const std::vector<Step> plan = Plan(escalation_);
  const Clock::time_point now = Clock::now();
  while (stepsSent_ < static_cast<int>(plan.size()) &&
         now >= stopBegan_ + plan[static_cast<std::size_t>(stepsSent_)].after) {
    std::vector<pid_t> signalled;
    SignalRun(plan[static_cast<std::size_t>(stepsSent_)].signo, signalled);
    ++stepsSent_;
  }
}

std::optional<Clock::time_point> ChildProcess::NextStopStep() const {
  if (pid_ <= 0 || stopBegan_ == Clock::time_point{}) return std::nullopt;
  const std::vector<Step> plan = Plan(escalation_);
  if (stepsSent_ >= static_cast<int>(plan.size())) return std::nullopt;
  return stopBegan_ + plan[static_cast<std::size_t>(stepsSent_)].after;
}

}  // namespace taviron::process
