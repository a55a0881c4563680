// The caller's line and the door's process: which line the host handed over,
// the door run in its directory on it, the host's hang-up signals passed to
// the door, and the wait until it has ended.
#pragma once

#include <optional>
#include <string>

#include "programs/taviron-bridge/bridge_options.h"
#include "programs/taviron-bridge/host_call.h"

namespace taviron::bridge {

struct LinePlan {
  enum class Kind {
    Local,     // the sysop at the host's console: the door shares the bridge's terminal
    Terminal,  // the bridge's own terminal is the caller's line, named as COM1
    Socket,    // a socket carried to a pseudo-terminal named as COM1
  };
  Kind kind = Kind::Local;
  int callerIn = -1;  // the socket, both ways unless the bridge's own stdin/stdout
  int callerOut = -1;
  std::string terminalPath;
};

std::optional<LinePlan> PlanLine(const BridgeOptions& options, const HostCall& call,
                                 std::string& error);

// The door program: `taviron` in the directory of the bridge's own executable.
std::string DoorProgram();

// Runs the door in `doorDir` on the planned line until it has ended; false
// with `error` when the door could not be started.
bool RunDoorOnLine(const std::string& doorDir, const std::string& program, const LinePlan& plan,
                   bool telnet, std::string& error);

}  // namespace taviron::bridge
