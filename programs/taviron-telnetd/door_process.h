// The processes of a call: the sysop's start command and the door, and the
// wait for their end, with the hang-up escalation hosts use.
#pragma once

#include <sys/types.h>

#include <string>

#include "layers/telnet/door_log_channel.h"

namespace taviron::telnetd {

// Signals of the call (SIGCHLD, SIGTERM, SIGHUP, SIGINT) as a descriptor;
// blocks them for the process. -1 on failure.
int OpenCallSignals();

// Runs `command` by /bin/sh -c in `directory`, with TAVIRON_NODE and
// TAVIRON_PEER in its environment and standard input /dev/null; its output
// goes to `outputFd` (-1: /dev/null). Its exit status, -1 when it could not
// run or ended by a signal.
int RunStartCommand(const std::string& command, const std::string& directory, int node,
                    const std::string& peer, int outputFd);

// Starts the door in `directory` with no local console (standard input,
// output and error /dev/null) and `doorLog`'s write end, in a session and
// process group of its own. -1 when it could not be started.
pid_t StartDoor(const std::string& door, const std::string& directory,
                const telnet::DoorLogChannel& doorLog);

// Waits up to `limitMs` (-1: for ever) for the door to end, sleeping in poll
// on `signals`; once it has, kills whatever is left of its process group (a
// program it started and left behind) and reaps it. True once reaped.
// `status`, when given, gets the door's wait status.
bool WaitForDoor(pid_t door, int signals, int limitMs, int* status = nullptr);

// The caller is gone: SIGHUP to the door at once, SIGTERM 5 s later, SIGKILL
// to its process group 5 s after that; returns once the door is reaped.
void HangUpDoor(pid_t door, int signals);

}  // namespace taviron::telnetd
