// Runs the door on the line the host handed over. The bridge's signal
// handlers only write the signal's number into a pipe; every wait is a
// poll() on that pipe (inside the line relay when a socket is carried), so
// the bridge costs nothing while the door runs.
#include "programs/taviron-bridge/door_run.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include "layers/telnet/line_relay.h"
#include "layers/telnet/pseudo_terminal.h"
#include "layers/telnet/telnet_codec.h"

namespace taviron::bridge {

namespace {

constexpr int kPassedSignals[] = {SIGHUP, SIGTERM, SIGINT};

int signalPipe[2] = {-1, -1};

extern "C" void NoteSignal(int signo) {
  const int saved = errno;
  const char byte = static_cast<char>(signo);
  const ssize_t put = ::write(signalPipe[1], &byte, 1);
  static_cast<void>(put);
  errno = saved;
}

bool InstallSignals(std::string& error) {
  if (signalPipe[0] < 0 && ::pipe2(signalPipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("signal pipe: ") + std::strerror(errno);
    return false;
  }
  struct sigaction action {};
  action.sa_handler = NoteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART | SA_NOCLDSTOP;
  for (const int signo : kPassedSignals) ::sigaction(signo, &action, nullptr);
  ::sigaction(SIGCHLD, &action, nullptr);
  ::signal(SIGPIPE, SIG_IGN);
  return true;
}

bool IsSocket(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// The door's process: in its directory, with the bridge's standard input and
// output or /dev/null on them, the signals as a new program expects them.
pid_t SpawnDoor(const std::string& doorDir, const std::string& program, bool nullStdio,
                const std::vector<int>& keepFromDoor, std::string& error) {
  const pid_t pid = ::fork();
  if (pid < 0) {
    error = std::string("fork: ") + std::strerror(errno);
    return -1;
  }
  if (pid > 0) return pid;
  // A bridge killed outright (a host's last resort) still tells the door of
  // the hang-up, so that it does not wait out the caller's time alone.
  ::prctl(PR_SET_PDEATHSIG, SIGHUP);
  for (const int signo : kPassedSignals) ::signal(signo, SIG_DFL);
  ::signal(SIGCHLD, SIG_DFL);
  ::signal(SIGPIPE, SIG_DFL);
  for (const int fd : keepFromDoor) {
    if (fd > 2) ::close(fd);
  }
  if (nullStdio) {
    const int null = ::open("/dev/null", O_RDWR);
    if (null >= 0) {
      ::dup2(null, 0);
      ::dup2(null, 1);
      if (null > 2) ::close(null);
    }
  }
  if (::chdir(doorDir.c_str()) != 0) {
    const char message[] = "taviron-bridge: cannot enter the door's directory\n";
    [[maybe_unused]] const ssize_t put = ::write(2, message, sizeof message - 1);
    ::_exit(126);
  }
  char* const argv[] = {const_cast<char*>("taviron"), nullptr};
  ::execv(program.c_str(), argv);
  const char message[] = "taviron-bridge: cannot run the door\n";
  [[maybe_unused]] const ssize_t put = ::write(2, message, sizeof message - 1);
  ::_exit(127);
}

// Takes the signals noted since the last look: the host's are passed on to
// the door. True once the door has ended, with its wait status in `status`.
bool TakeSignals(pid_t door, int& status) {
  char bytes[64];
  for (;;) {
    const ssize_t got = ::read(signalPipe[0], bytes, sizeof bytes);
    if (got <= 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      const int signo = static_cast<unsigned char>(bytes[i]);
      if (signo != SIGCHLD) ::kill(door, signo);
    }
  }
  const pid_t ended = ::waitpid(door, &status, WNOHANG);
  return ended == door || (ended < 0 && errno == ECHILD);
}

// Waits for the door to end. What it still writes to a line nobody reads any
// more (`drain`, or -1) is read and dropped, so that it cannot block on a
// full pseudo-terminal while it ends.
int WaitForDoor(pid_t door, int drain) {
  int status = 0;
  while (!TakeSignals(door, status)) {
    pollfd watch[2] = {{signalPipe[0], POLLIN, 0}, {drain, POLLIN, 0}};
    ::poll(watch, drain >= 0 ? 2 : 1, -1);
    if (drain >= 0 && (watch[1].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
      char bytes[4096];
      const ssize_t got = ::read(drain, bytes, sizeof bytes);
      if (got == 0 || (got < 0 && errno != EAGAIN && errno != EINTR)) drain = -1;
    }
  }
  return status;
}

// The door's wait status as the bridge reports it: only a door that could
// not be started at all is an error (the door itself always ends with 0).
bool Started(int status, std::string& error) {
  if (WIFEXITED(status) && (WEXITSTATUS(status) == 126 || WEXITSTATUS(status) == 127)) {
    error = "the door could not be started (exit code " + std::to_string(WEXITSTATUS(status)) + ")";
    return false;
  }
  return true;
}

bool RunOnSocket(const std::string& doorDir, const std::string& program, const LinePlan& plan,
                 bool telnet, std::string& error) {
  auto pty = telnet::OpenPseudoTerminal(error);
  if (!pty) return false;
  if (!telnet::LinkComEntry(doorDir, pty->slavePath, error)) return false;
  std::optional<telnet::TelnetCodec> codec;
  if (telnet) {
    codec.emplace();
    std::string greeting;
    codec->Greet(greeting);
    telnet::SendAll(plan.callerOut, greeting);
  }
  const std::vector<int> closeInDoor = {pty->master, pty->slave, plan.callerIn, plan.callerOut};
  const pid_t door = SpawnDoor(doorDir, program, true, closeInDoor, error);
  if (door < 0) return false;
  const telnet::RelayEnds ends{plan.callerIn, plan.callerOut, pty->master, signalPipe[0]};
  for (;;) {
    const telnet::RelayEnd end = telnet::RelayLine(ends, codec ? &*codec : nullptr);
    int status = 0;
    if (end == telnet::RelayEnd::Stopped) {
      if (TakeSignals(door, status)) return Started(status, error);
      continue;
    }
    // The caller hung up (or the door's side closed): the door is told as a
    // host tells it of a hang-up, and ends writing its counters.
    if (end == telnet::RelayEnd::CallerClosed) ::kill(door, SIGHUP);
    return Started(WaitForDoor(door, pty->master), error);
  }
}

}  // namespace

std::optional<LinePlan> PlanLine(const BridgeOptions& options, const HostCall& call,
                                 std::string& error) {
  LinePlan plan;
  int socket = -1;
  if (options.socketFd) {
    socket = *options.socketFd;
  } else if (call.comm == CommType::Socket) {
    // A DOOR32.SYS handle that is none (ENiGMA writes -1) or no socket while
    // the bridge sits on a terminal: the host put the call on that terminal
    // (ENiGMA's io: stdio, Mystic on Linux).
    socket = call.socketHandle;
    if ((socket < 0 || !IsSocket(socket)) && ::isatty(0)) {
      socket = -1;
    } else if (socket < 0) {
      error = "the drop file hands over a socket without its handle; give it with --socket FD";
      return std::nullopt;
    }
  }
  if (socket >= 0) {
    if (!IsSocket(socket)) {
      error = "descriptor " + std::to_string(socket) + " is no socket";
      return std::nullopt;
    }
    plan.kind = LinePlan::Kind::Socket;
    plan.callerIn = plan.callerOut = socket;
    return plan;
  }
  if (call.comm == CommType::Local) return plan;
  if (::isatty(0)) {
    const char* name = ::ttyname(0);
    if (name == nullptr) {
      error = std::string("the terminal on standard input has no name: ") + std::strerror(errno);
      return std::nullopt;
    }
    plan.kind = LinePlan::Kind::Terminal;
    plan.terminalPath = name;
    return plan;
  }
  if (IsSocket(0)) {
    plan.kind = LinePlan::Kind::Socket;
    plan.callerIn = 0;
    plan.callerOut = IsSocket(1) ? 1 : 0;
    return plan;
  }
  error = "standard input is neither a terminal nor a socket, and no --socket was given";
  return std::nullopt;
}

std::string DoorProgram() {
  char path[PATH_MAX];
  const ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return "taviron";
  std::string self(path, static_cast<std::size_t>(length));
  const auto slash = self.find_last_of('/');
  return self.substr(0, slash + 1) + "taviron";
}

bool RunDoorOnLine(const std::string& doorDir, const std::string& program, const LinePlan& plan,
                   bool telnet, std::string& error) {
  if (!InstallSignals(error)) return false;
  if (plan.kind == LinePlan::Kind::Socket) {
    return RunOnSocket(doorDir, program, plan, telnet, error);
  }
  if (plan.kind == LinePlan::Kind::Terminal &&
      !telnet::LinkComEntry(doorDir, plan.terminalPath, error)) {
    return false;
  }
  const pid_t door = SpawnDoor(doorDir, program, false, {signalPipe[0], signalPipe[1]}, error);
  if (door < 0) return false;
  return Started(WaitForDoor(door, -1), error);
}

}  // namespace taviron::bridge
