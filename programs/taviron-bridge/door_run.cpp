// Runs the door on the line the host handed over, through the process
// layer: the host's signals come through its signal pipe, every wait is a
// poll() on it (inside the line relay when a socket is carried), so the
// bridge costs nothing while the door runs.
#include "programs/taviron-bridge/door_run.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <span>

#include "layers/process/child_process.h"
#include "layers/process/signal_pipe.h"
#include "layers/telnet/caller_adaptations.h"
#include "layers/telnet/door_log_channel.h"
#include "layers/telnet/line_relay.h"
#include "layers/telnet/pseudo_terminal.h"
#include "layers/telnet/telnet_codec.h"
#include "programs/taviron-bridge/offered_port.h"

namespace taviron::bridge {

namespace {

// After the host's hang-up (or its request to end) is passed on: SIGTERM
// 5 s later, SIGKILL 5 s after that, as hosts do.
process::Escalation PassedOn(int signo) {
  process::Escalation steps = process::kHangUpEscalation;
  steps.first = signo;
  return steps;
}

bool IsSocket(int fd) {
  struct stat info {};
  return ::fstat(fd, &info) == 0 && S_ISSOCK(info.st_mode);
}

// The door's process: in its directory, with the bridge's standard
// descriptors (or /dev/null for input and output when a socket is carried)
// and no other descriptor of the host's but the write end of `doorLog`. A
// bridge killed outright (a host's
// last resort) still tells the door of the hang-up, so that it does not
// wait out the caller's time alone; what the door leaves behind comes back
// to the bridge and is stopped with it.
process::ChildProcess StartDoor(const std::string& doorDir, const std::string& program,
                                bool nullStdio, telnet::DoorLogChannel& doorLog,
                                std::string& error) {
  process::ChildSetup setup;
  setup.program = program;
  setup.argv = {"taviron"};
  setup.directory = doorDir;
  setup.grouping = process::Grouping::Shared;
  const int stdio = nullStdio ? process::kNullDevice : process::kSameAsParent;
  setup.standardInput = setup.standardOutput = stdio;
  setup.standardError = process::kSameAsParent;
  setup.parentDeathSignal = SIGHUP;
  setup.adoptOrphans = true;
  if (doorLog.WriteEnd() >= 0) {
    setup.passedDescriptors = {doorLog.WriteEnd()};
    setup.environment = doorLog.ChildEnvironment();
  }
  process::ChildProcess door = process::ChildProcess::Start(setup, error);
  doorLog.CloseWriteEnd();
  return door;
}

// Waits as `watch` says, passing the door's log lines on meanwhile, so that
// the door never blocks on a full channel.
process::WaitEnd WaitPassingLog(process::ChildProcess& door, process::WaitWatch watch,
                                telnet::DoorLogChannel& doorLog) {
  for (;;) {
    const int logEnd = doorLog.ReadEnd();
    watch.readable = std::span<const int>(&logEnd, logEnd >= 0 ? 1 : 0);
    const process::WaitEnd end = door.Wait(watch);
    if (end != process::WaitEnd::Readable) return end;
    doorLog.Forward();
  }
}

// The signals taken since the last look: the first that asks the door to
// end, or 0 (SIGCHLD only wakes the waits).
int EndingSignal(process::SignalPipe& signals) {
  for (int signo : signals.Take()) {
    if (signo != SIGCHLD) return signo;
  }
  return 0;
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

// Waits for the door on the bridge's own terminal: the host's signals are
// passed on and escalated.
int WaitForDoor(process::ChildProcess& door, process::SignalPipe& signals,
                telnet::DoorLogChannel& doorLog) {
  for (;;) {
    if (WaitPassingLog(door, {.signals = signals.Descriptor()}, doorLog) ==
        process::WaitEnd::Ended) {
      return door.Stop(process::kHangUpEscalation);
    }
    if (const int signo = EndingSignal(signals); signo != 0) return door.Stop(PassedOn(signo));
  }
}

bool RunOnSocket(const std::string& doorDir, const std::string& program, const LinePlan& plan,
                 std::optional<telnet::CharsetChoice> telnetCharset, process::SignalPipe& signals,
                 telnet::DoorLogChannel& doorLog, std::string& error) {
  auto pty = telnet::OpenPseudoTerminal(error);
  if (!pty) return false;
  telnet::ComEntry comEntry;
  if (!comEntry.Link(doorDir, pty->slavePath, error)) return false;
  std::optional<telnet::TelnetCodec> codec;
  std::optional<telnet::CallerAdaptations> adaptations;
  if (telnetCharset) {
    codec.emplace();
    adaptations.emplace(*telnetCharset);
    std::string greeting;
    codec->Greet(greeting);
    telnet::SendAll(plan.callerOut, greeting);
  }
  process::ChildProcess door = StartDoor(doorDir, program, true, doorLog, error);
  if (!door.Started()) return false;
  const telnet::RelayEnds ends{plan.callerIn,     plan.callerOut,
                               pty->master,       signals.Descriptor(),
                               doorLog.ReadEnd(), [&] { return doorLog.Forward(); }};
  int status = 0;
  bool callerGone = false;
  for (;;) {
    const telnet::RelayEnd end =
        telnet::RelayLine(ends, codec ? &*codec : nullptr, adaptations ? &*adaptations : nullptr);
    if (end == telnet::RelayEnd::Stopped) {
      const int signo = EndingSignal(signals);
      if (signo == 0 && !door.Ended()) continue;
      // What the door still writes to the line nobody reads any more is
      // read and dropped, so that it cannot block while it ends.
      status = door.Stop(signo != 0 ? PassedOn(signo) : process::kHangUpEscalation, pty->master);
      break;
    }
    // The caller hung up (or the door's side closed): the door is told as a
    // host tells it of a hang-up, and ends writing its counters.
    callerGone = end == telnet::RelayEnd::CallerClosed;
    if (!callerGone) WaitPassingLog(door, {}, doorLog);
    status = door.Stop(process::kHangUpEscalation, pty->master);
    break;
  }
  doorLog.Finish();
  comEntry.Unlink();
  // The host carries on with the socket as it handed it over.
  if (codec && !callerGone) {
    std::string farewell;
    codec->Farewell(farewell);
    telnet::SendAll(plan.callerOut, farewell);
  }
  return Started(status, error);
}

}  // namespace

std::optional<LinePlan> PlanLine(const BridgeOptions& options, const HostCall& call,
                                 std::string& error) {
  LinePlan plan;
  int socket = -1;
  if (!options.connectHost.empty()) {
    // The host offers the line as a port, whatever its drop file says.
    socket = ConnectToOfferedPort(options.connectHost, options.connectPort, error);
    if (socket < 0) return std::nullopt;
  } else if (options.socketFd) {
    socket = *options.socketFd;
  } else if (call.comm == CommType::Socket) {
    // A DOOR32.SYS handle that is none (ENiGMA writes -1) or no socket while
    // the bridge sits on a terminal: the host put the call on that terminal
    // (ENiGMA's io: stdio, Mystic on Linux).
    socket = call.socketHandle;
    if ((socket < 0 || !IsSocket(socket)) && ::isatty(0)) {
      socket = -1;
    } else if (socket < 0) {
      error =
          "the drop file hands over a socket without its handle; give it with --socket FD, "
          "or --connect HOST:PORT where the host offers a port (ENiGMA's {srvPort})";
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
  if (call.comm == CommType::Local && !IsSocket(0)) {
    // The sysop at the host's console: the door needs that terminal.
    if (::isatty(0) || ::isatty(1)) return plan;
    error =
        "the drop file says the caller is at the host's console, but the bridge has no terminal; "
        "for a caller on a socket give --socket FD";
    return std::nullopt;
  }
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

bool RunDoorOnLine(const std::string& doorDir, const std::string& program, const LinePlan& plan,
                   std::optional<telnet::CharsetChoice> telnetCharset, const std::string& logPrefix,
                   std::string& error) {
  process::SignalPipe signals;
  signals.Catch({SIGHUP, SIGTERM, SIGINT, SIGCHLD});
  if (signals.Descriptor() < 0) {
    error = std::string("signal pipe: ") + std::strerror(errno);
    return false;
  }
  // Standard error that is a terminal is the caller's line or the sysop's
  // screen, and a socket is the caller's: the door's lines go to neither.
  telnet::DoorLogChannel doorLog(!::isatty(STDERR_FILENO) && !IsSocket(STDERR_FILENO), logPrefix);
  if (plan.kind == LinePlan::Kind::Socket) {
    return RunOnSocket(doorDir, program, plan, telnetCharset, signals, doorLog, error);
  }
  telnet::ComEntry comEntry;
  if (plan.kind == LinePlan::Kind::Terminal && !comEntry.Link(doorDir, plan.terminalPath, error)) {
    return false;
  }
  process::ChildProcess door = StartDoor(doorDir, program, false, doorLog, error);
  if (!door.Started()) return false;
  const int status = WaitForDoor(door, signals, doorLog);
  doorLog.Finish();
  return Started(status, error);
}

}  // namespace taviron::bridge
