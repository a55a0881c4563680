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
  process::ChildSetup setup;
  setup.program = "/bin/sh";
  setup.argv = {"sh", "-c", command};
  setup.directory = directory;
  setup.standardOutput = setup.standardError = outputFd >= 0 ? outputFd : process::kNullDevice;
  setup.adoptOrphans = true;
  setup.environment = {{"TAVIRON_NODE", std::to_string(node)}, {"TAVIRON_PEER", peer}};
  std::string error;
  process::ChildProcess run = process::ChildProcess::Start(setup, error);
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
  process::ChildSetup setup;
  setup.program = door;
  setup.argv = {door};
  setup.directory = directory;
  setup.grouping = process::Grouping::OwnSession;
  setup.parentDeathSignal = SIGHUP;
  setup.adoptOrphans = true;
  if (doorLog.WriteEnd() >= 0) {
    setup.passedDescriptors = {doorLog.WriteEnd()};
    setup.environment = doorLog.ChildEnvironment();
  }
  return process::ChildProcess::Start(setup, error);
}

}  // namespace taviron::telnetd
