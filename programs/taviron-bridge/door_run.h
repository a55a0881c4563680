// The caller's line and the door's process: which line the host handed over,
// the door run in its directory on it, the host's hang-up signals passed to
// the door, and the wait until it has ended.
#pragma once

#include <optional>
#include <string>

#include "programs/taviron-bridge/bridge_options.h"
#include "programs/taviron-bridge/host_drop_file.h"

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

// Runs the door in `doorDir` on the planned line until it and all it
// started have ended. The host's SIGHUP, SIGTERM or SIGINT is passed on,
// followed by SIGTERM 5 s later and SIGKILL 5 s after that. The COM1 entry
// made for the line is removed afterwards, and the telnet options turned on
// for the door are turned off again. With `telnetCharset` a socket carries
// telnet, and the relay adapts the door's bytes to the caller's terminal
// (see caller_adaptations.h); without it the socket is a raw line. The
// door's log lines go to standard error after `logPrefix`, unless that is a
// terminal or a socket. False with `error` when the door could not be
// started.
bool RunDoorOnLine(const std::string& doorDir, const std::string& program, const LinePlan& plan,
                   std::optional<telnet::CharsetChoice> telnetCharset, const std::string& logPrefix,
                   std::string& error);

}  // namespace taviron::bridge
