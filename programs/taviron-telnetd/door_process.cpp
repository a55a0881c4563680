// fork/exec of the start command and of the door, and waits on their end
// through a signalfd (no busy wait, no handler).
#include "programs/taviron-telnetd/door_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

extern char** environ;

namespace taviron::telnetd {

namespace {

constexpr int kHangUpToTerminateMs = 5000;
constexpr int kTerminateToKillMs = 5000;

// In the child between fork and exec: standard input (and output, error) on
// /dev/null or the given descriptors, nothing else inherited but the door's
// log channel, signals as a freshly started program has them.
void PrepareChild(int outputFd, const telnet::DoorLogChannel* doorLog = nullptr) {
  const int null = ::open("/dev/null", O_RDWR);
  if (null < 0) ::_exit(127);
  const int output = outputFd >= 0 ? outputFd : null;
  if (::dup2(null, STDIN_FILENO) < 0 || ::dup2(output, STDOUT_FILENO) < 0 ||
      ::dup2(output, STDERR_FILENO) < 0 || (doorLog != nullptr && !doorLog->HandToChild()))
    ::_exit(127);
  ::close_range(doorLog != nullptr ? 4 : 3, ~0U, 0);
  for (int signo : {SIGCHLD, SIGTERM, SIGHUP, SIGINT, SIGPIPE, SIGQUIT}) ::signal(signo, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

}  // namespace

int OpenCallSignals() {
  struct sigaction noStops {};
  noStops.sa_handler = SIG_DFL;
  noStops.sa_flags = SA_NOCLDSTOP;
  sigemptyset(&noStops.sa_mask);
  ::sigaction(SIGCHLD, &noStops, nullptr);
  sigset_t set;
  sigemptyset(&set);
  for (int signo : {SIGCHLD, SIGTERM, SIGHUP, SIGINT}) sigaddset(&set, signo);
  ::sigprocmask(SIG_BLOCK, &set, nullptr);
  return ::signalfd(-1, &set, SFD_NONBLOCK | SFD_CLOEXEC);
}

int RunStartCommand(const std::string& command, const std::string& directory, int node,
                    const std::string& peer, int outputFd) {
  // The environment is built before fork: the caller's address is only ever
  // an environment value, never part of the command.
  std::vector<std::string> settings;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    if (std::strncmp(*entry, "TAVIRON_NODE=", 13) == 0 ||
        std::strncmp(*entry, "TAVIRON_PEER=", 13) == 0)
      continue;
    settings.emplace_back(*entry);
  }
  settings.push_back("TAVIRON_NODE=" + std::to_string(node));
  settings.push_back("TAVIRON_PEER=" + peer);
  std::vector<char*> envp;
  for (std::string& setting : settings) envp.push_back(setting.data());
  envp.push_back(nullptr);
  const char* argv[] = {"sh", "-c", command.c_str(), nullptr};

  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    PrepareChild(outputFd);
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    ::execve("/bin/sh", const_cast<char**>(argv), envp.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(child, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

pid_t StartDoor(const std::string& door, const std::string& directory,
                const telnet::DoorLogChannel& doorLog) {
  const char* argv[] = {door.c_str(), nullptr};
  const pid_t child = ::fork();
  if (child == 0) {
    PrepareChild(-1, &doorLog);
    ::setsid();
    if (::chdir(directory.c_str()) != 0) ::_exit(127);
    ::execv(door.c_str(), const_cast<char**>(argv));
    ::_exit(127);
  }
  return child;
}

bool WaitForDoor(pid_t door, int signals, int limitMs, int* status) {
  timespec now{};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const long long deadline = now.tv_sec * 1000LL + now.tv_nsec / 1000000 + limitMs;
  for (;;) {
    // Looked at without reaping: while the door is a zombie its process
    // group number cannot be reused, so what is left of the group can be
    // killed safely before the door is reaped.
    siginfo_t info{};
    if (::waitid(P_PID, static_cast<id_t>(door), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
      return errno == ECHILD;
    if (info.si_pid == door) {
      ::kill(-door, SIGKILL);
      int reaped = 0;
      ::waitpid(door, &reaped, 0);
      if (status != nullptr) *status = reaped;
      return true;
    }
    int wait = -1;
    if (limitMs >= 0) {
      ::clock_gettime(CLOCK_MONOTONIC, &now);
      const long long left = deadline - (now.tv_sec * 1000LL + now.tv_nsec / 1000000);
      if (left <= 0) return false;
      wait = static_cast<int>(left);
    }
    pollfd watched{signals, POLLIN, 0};
    if (::poll(&watched, 1, wait) < 0 && errno != EINTR) return false;
    signalfd_siginfo pending{};
    while (::read(signals, &pending, sizeof pending) == sizeof pending) {
    }
  }
}

void HangUpDoor(pid_t door, int signals) {
  ::kill(door, SIGHUP);
  if (WaitForDoor(door, signals, kHangUpToTerminateMs)) return;
  ::kill(door, SIGTERM);
  if (WaitForDoor(door, signals, kTerminateToKillMs)) return;
  ::kill(-door, SIGKILL);
  ::kill(door, SIGKILL);
  WaitForDoor(door, signals, -1);
}

}  // namespace taviron::telnetd
