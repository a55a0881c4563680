// The processes of a call, started through the process layer: the sysop's
// start command and the door.
#pragma once

#include <chrono>
#include <optional>
#include <string>

#include "layers/process/child_process.h"
#include "layers/telnet/door_log_channel.h"

namespace taviron::telnetd {

// Runs `command` by /bin/sh -c in `directory`, with TAVIRON_NODE and
// TAVIRON_PEER in its environment and standard input /dev/null; its output
// goes to `outputFd` (-1: /dev/null). Its exit code (-1 when it could not
// run or a signal ended it), or nothing when it was still running after
// `limit`: it is then stopped with SIGTERM, and SIGKILL 5 s later.
std::optional<int> RunStartCommand(const std::string& command, const std::string& directory,
                                   int node, const std::string& peer, int outputFd,
                                   std::chrono::seconds limit);

// Starts the door in `directory` with no local console (standard input,
// output and error /dev/null) and `doorLog`'s write end, in a session of
// its own, told of the adapter's death by SIGHUP; what it leaves behind
// comes back to the call's process, which stops it with the door. Not
// started, with `error`, when fork failed.
process::ChildProcess StartDoor(const std::string& door, const std::string& directory,
                                const telnet::DoorLogChannel& doorLog, std::string& error);

}  // namespace taviron::telnetd
