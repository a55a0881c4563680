// The start command and the door as children of the call's process.
#include "programs/taviron-telnetd/door_process.h"

#include <signal.h>

namespace taviron::telnetd {

namespace {

// A start command past its time is asked to end, then killed.
constexpr process::Escalation kStartCommandStop{SIGTERM, std::chrono::milliseconds(0),
                                                std::chrono::milliseconds(5000)};

}  // namespace

std::optional<int> RunStartCommand(const std::string& command, const std::string& directory,
                                   int node, const std::string& peer, int outputFd,
                                   std::chrono::seconds limit) {
  // The caller's address is only ever an environment value, never part of
  // the command.
  process::ChildSpec spec;
  spec.program = "/bin/sh";
  spec.argv = {"sh", "-c", command};
  spec.directory = directory;
  spec.standardOutput = spec.standardError = outputFd >= 0 ? outputFd : process::kNullDevice;
  spec.adoptOrphans = true;
  spec.environment = {{"TAVIRON_NODE", std::to_string(node)}, {"TAVIRON_PEER", peer}};
  std::string error;
  process::ChildProcess run = process::ChildProcess::Start(spec, error);
  if (!run.Started()) return -1;
  run.SetEscalation(kStartCommandStop);
  const process::WaitEnd end = run.Wait({.deadline = process::Clock::now() + limit});
  if (end != process::WaitEnd::Ended) {
    run.Stop(kStartCommandStop);
    return std::nullopt;
  }
  return process::ExitCode(run.Stop(kStartCommandStop));
}

process::ChildProcess StartDoor(const std::string& door, const std::string& directory,
                                const telnet::DoorLogChannel& doorLog, std::string& error) {
  process::ChildSpec spec;
  spec.program = door;
  spec.argv = {door};
  spec.directory = directory;
  spec.grouping = process::Grouping::OwnSession;
  spec.parentDeathSignal = SIGHUP;
  spec.adoptOrphans = true;
  if (doorLog.WriteEnd() >= 0) {
    spec.passedDescriptors = {doorLog.WriteEnd()};
    spec.environment = doorLog.ChildEnvironment();
  }
  return process::ChildProcess::Start(spec, error);
}

}  // namespace taviron::telnetd
