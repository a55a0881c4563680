// The lines a door without a local console writes to the system log, so that
// its sysop learns why a session ended: the text of an error screen, the end
// reason of the session, and the tally of each transfer run.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "door/session/session.h"

namespace taviron::control {

// The rows of a screen as one line: each row without its outer blanks, the
// rows joined by one blank, empty rows left out.
std::string JoinedRows(std::span<const std::string_view> rows);

// The line for a session that ended with `reason`.
std::string SessionEndLine(EndReason reason);
// The line for a session that a host signal ended.
std::string HostSignalLine(int signo);
// The line for a session ended because the caller's line went away.
std::string LineGoneLine();
// The line for a caller refused for want of ANSI graphics.
std::string CallerRefusedLine();

}  // namespace taviron::control
