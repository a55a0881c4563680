// The controlling terminal handed to a run's process group and taken back.
#pragma once

#include <sys/types.h>

namespace taviron::process {

// The controlling terminal when this process's group is its foreground,
// else -1.
int ForegroundTerminal();

// Makes `group` the terminal's foreground. tcsetpgrp from a background
// group raises SIGTTOU, which would stop the caller: it is blocked around
// the call. Only async-signal-safe calls, so a child uses it before exec.
void GiveTerminal(int terminal, pid_t group);

}  // namespace taviron::process
