// A program started on a line or terminal, owned by one object from its
// start until it and everything it started have been reaped. Its end is
// watched through a pidfd, so waiting for it is one poll() beside the
// caller's own descriptors, and no signal needs catching for it.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <csignal>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace taviron::process {

using Clock = std::chrono::steady_clock;

// Standard descriptors of a child: /dev/null, or the parent's own.
inline constexpr int kNullDevice = -1;
inline constexpr int kSameAsParent = -2;

enum class Grouping {
  Shared,      // the parent's process group: signals go to the program only
  OwnGroup,    // a process group of its own: signals go to the group
  OwnSession,  // a session and group of its own, without a controlling terminal
};

struct ChildSetup {
  std::string program;            // run by execvp: without a slash, searched in PATH
  std::vector<std::string> argv;  // argv[0] included
  std::string directory;          // the working directory; empty keeps the parent's
  int standardInput = kNullDevice;
  int standardOutput = kNullDevice;
  int standardError = kNullDevice;
  Grouping grouping = Grouping::OwnGroup;
  // The run's group becomes the foreground of the parent's controlling
  // terminal while it lasts, when the parent's group is the foreground now.
  bool takeTerminal = false;
  // Sent to the program when the parent dies, however it dies (0: none).
  int parentDeathSignal = 0;
  // The parent becomes a child subreaper: what the program leaves behind
  // and what loses its parent comes back to this process and is stopped
  // with the program. Meant for a process that runs one such child at a
  // time, since every child of the process then counts as part of the run.
  bool adoptOrphans = false;
  // Settings added to (or replacing those of) the parent's environment.
  std::vector<std::pair<std::string, std::string>> environment;
  // Descriptors the program inherits beside the standard three, as 3, 4, ...
  // in this order (a channel it writes to, named to it by the environment).
  // Every other descriptor of the parent is closed in the program.
  std::vector<int> passedDescriptors;
};

// How a run is stopped: `first`, then SIGTERM `terminateAfter` later, then
// SIGKILL `killAfter` after that. A step whose signal is the one before it
// is left out. Each signal goes to the run's group (or the program alone
// when it shares the parent's group) and to every adopted process.
struct Escalation {
  int first = SIGHUP;
  std::chrono::milliseconds terminateAfter{5000};
  std::chrono::milliseconds killAfter{5000};
};

// What hosts do when a caller hangs up.
inline constexpr Escalation kHangUpEscalation{SIGHUP, std::chrono::milliseconds(5000),
                                              std::chrono::milliseconds(5000)};

// Why Wait returned.
enum class WaitEnd {
  Ended,     // the program has ended (not yet reaped)
  Signal,    // the signal descriptor became readable
  HungUp,    // one of the watched descriptors hung up or failed
  Readable,  // one of the descriptors to read from has something (or its end)
  TimedOut,  // the deadline passed
};

// What a wait watches beside the program.
struct WaitWatch {
  int signals = -1;              // readable = a signal came (a SignalPipe's descriptor)
  std::span<const int> hangUps;  // POLLHUP or POLLERR on any of these (-1 skipped)
  // Something to read on any of these (or its writer gone): a channel the
  // program writes to, emptied while it runs so that it never blocks.
  std::span<const int> readable;
  std::optional<Clock::time_point> deadline;
};

class ChildProcess {
 public:
  ChildProcess() = default;
  // Starts `setup`; an empty owner, with `error` set, when fork failed. A
  // program that cannot be executed ends at once with exit status 127.
  static ChildProcess Start(const ChildSetup& setup, std::string& error);
  // A program still running is stopped with the escalation set for it (by
  // default the hang-up one) and everything it started is reaped.
  ~ChildProcess();
  ChildProcess(ChildProcess&& other) noexcept;
  ChildProcess& operator=(ChildProcess&& other) noexcept;
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  // True once the program has ended, reaped or not.
  bool Ended();
  // The program's wait status; meaningful once it has been reaped.
  int Status() const { return status_; }
  // True once nothing of the run is left to stop or reap.
  bool Done() const { return done_; }

  // Sends `signo` to the program (to its group when it has one of its own).
  void Signal(int signo);
  // Waits in poll() for the program's end or for what `watch` names.
  WaitEnd Wait(const WaitWatch& watch);
  // Waits without limit for the program's end and reaps it (only it); its
  // wait status.
  int WaitForExit();

  // Stops the run and reaps all of it; the program's wait status. A program
  // that has already ended is reaped and what it left behind is stopped
  // the same way. What the run still writes to `drain` (-1: nothing) is
  // read and dropped meanwhile, so that it cannot block on a line nobody
  // reads. Gives up on processes that outlive SIGKILL by two seconds (one
  // stuck in the kernel cannot be waited out).
  int Stop(const Escalation& steps, int drain = -1);
  // The escalation the destructor uses.
  void SetEscalation(const Escalation& steps) { escalation_ = steps; }

  // The same escalation for a loop that goes on working while the program
  // ends: BeginStop sends the first signal, AdvanceStop the steps that are
  // due by now. Neither waits nor reaps.
  void BeginStop(const Escalation& steps);
  void AdvanceStop();
  // When AdvanceStop has its next step to send, for the loop's poll();
  // nothing before BeginStop or once every step has been sent.
  std::optional<Clock::time_point> NextStopStep() const;

 private:
  bool ReapEnded();  // true while anything of the run is left
  void SignalRun(int signo, std::vector<pid_t>& signalled);
  void Release();

  pid_t pid_ = -1;
  int pidfd_ = -1;
  int status_ = 0;
  bool reaped_ = false;
  bool done_ = true;
  Grouping grouping_ = Grouping::OwnGroup;
  bool adopted_ = false;
  int terminal_ = -1;  // the controlling terminal handed to the run, given back at the end
  Escalation escalation_ = kHangUpEscalation;
  // BeginStop's plan: when it began, and the steps sent so far.
  Clock::time_point stopBegan_{};
  int stepsSent_ = 0;
};

// The wait status as an exit code: the program's exit code, or -1 when a
// signal ended it.
int ExitCode(int status);

// The file `name` in the directory of this process's own executable (as
// /proc/self/exe names it), or `name` alone when that cannot be read.
std::string ProgramBesideSelf(const std::string& name);

}  // namespace taviron::process
