// taviron-bridge --dropfile PATH [--socket FD | --connect HOST:PORT] [--telnet]
// [--host-ratios] DOOR_DIR: the command line a sysop gives a BBS host for the
// door. Reads the host's drop file, writes the door's EXITINFO.BBS and
// DORINFO<node>.DEF, runs the door on the line the host handed over (or
// offers on a port) and writes back what the host reads.
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "layers/command_line/command_line.h"
#include "layers/platform/linux/linux_system_log.h"
#include "layers/process/child_process.h"
#include "layers/process/node_lock.h"
#include "programs/taviron-bridge/bridge_files.h"
#include "programs/taviron-bridge/bridge_options.h"
#include "programs/taviron-bridge/door_run.h"

namespace {

// Every refusal goes to standard error and to the system log, since a host
// often shows the door's standard error to nobody.
int Refuse(const std::string& message, int code) {
  std::fprintf(stderr, "taviron-bridge: %s\n", message.c_str());
  taviron::platform::linux_host::LinuxSystemLog log;
  log.Write("taviron-bridge: " + message);
  return code;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace taviron::bridge;
  using taviron::door_files::LocateDoorFiles;
  using taviron::door_files::WriteDoorFiles;
  std::string error;
  const auto options = ParseBridgeOptions(std::vector<std::string>(argv + 1, argv + argc), error);
  if (!options) {
    const int status = Refuse(error, taviron::command_line::kWrongCommandLine);
    std::fputs(kBridgeUsage, stderr);
    return status;
  }
  if (const auto answer = taviron::command_line::AnswerCommonOptions(
          {"taviron-bridge", kBridgeUsage, kBridgeHelp}, options->help, options->version, true, ""))
    return *answer;

  auto host = ReadHostFiles(options->dropFile, error);
  if (!host) return Refuse(error, 1);
  const auto door = LocateDoorFiles(options->doorDir, error);
  if (!door) return Refuse(error, 1);
  if (HostFilesAreDoorFiles(*host, *door)) {
    return Refuse("the door's SystemDir holds the host's drop files; give the door one of its own",
                  1);
  }
  if (options->hostRatios && host->call.format == DropFormat::Dorinfo) {
    return Refuse(
        "--host-ratios is for hosts that keep no upload counters; a DORINFO host's EXITINFO.BBS "
        "keeps them, and the door's ratios work with them",
        taviron::command_line::kWrongCommandLine);
  }
  const auto plan = PlanLine(*options, host->call, error);
  if (!plan) return Refuse(error, 1);
  HostCall call = host->call;
  if (options->hostRatios) call.counters = kHostRatioCounters;
  // A host that hands over a socket is remote whatever its drop file says
  // (WWIV writes comm type 0 for telnet callers).
  if (plan->kind != LinePlan::Kind::Local && call.comm == CommType::Local) {
    call.comm = CommType::Serial;
  }
  const std::string program = taviron::process::ProgramBesideSelf("taviron");
  if (::access(program.c_str(), X_OK) != 0) return Refuse("the door " + program + " is missing", 1);
  // One call in a door directory at a time, whoever serves it: the lock is
  // the one taviron-telnetd takes for its nodes.
  const auto node = taviron::process::TakeFreeNode({options->doorDir});
  if (!node) return Refuse("another call is using the door in " + options->doorDir, 1);
  if (!WriteDoorFiles(*door, call, error)) return Refuse(error, 1);

  const auto telnetCharset = options->telnet
                                 ? std::optional<taviron::telnet::CharsetChoice>(options->charset)
                                 : std::nullopt;
  const std::string logPrefix = "taviron-bridge: node " + door->config.nodeNumber + ": ";
  if (!RunDoorOnLine(options->doorDir, program, *plan, telnetCharset, logPrefix, error)) {
    return Refuse(error, 1);
  }
  if (!WriteBack(*host, *door, call.counters, error)) return Refuse(error, 1);
  return 0;
}
