// Runs an outside program in a process group of its own and waits for it in
// poll(). A host signal, or the hang-up of a watched descriptor (the caller's
// line, the door's terminal), stops the program and everything it started:
// SIGHUP to the group, SIGTERM 2 s later, SIGKILL 5 s after that. Whatever
// the run leaves behind is stopped the same way when the program ends, so no
// process of a run outlives it.
#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace taviron::platform::linux_host {

class SignalWatch;

struct GroupRun {
  std::string program;                   // the file to execute
  std::vector<std::string> argv;         // argv[0] included
  std::string directory;                 // the program's working directory
  bool nullStdio = false;                // standard input, output and error on /dev/null
  const SignalWatch* signals = nullptr;  // a host signal stops the run
  std::vector<int> hangUpWatch;          // a hang-up of any of these stops the run
};

// The escalation's steps, from the moment the run is stopped.
struct StopSteps {
  std::chrono::milliseconds terminateAfter{2000};
  std::chrono::milliseconds killAfter{7000};
};

enum class RunEnd {
  Finished,    // the program ended by itself
  Stopped,     // a signal or a hang-up stopped it
  NotStarted,  // fork failed
};

// Runs `run` to its end. The process becomes a child subreaper, so
// descendants that leave the group or lose their parent are still found and
// stopped; every one of them has been reaped when this returns. When the
// door is the foreground of its controlling terminal, the run's group is
// made the foreground while it runs and the terminal is taken back after.
RunEnd RunInOwnGroup(const GroupRun& run, const StopSteps& steps = {});

}  // namespace taviron::platform::linux_host
