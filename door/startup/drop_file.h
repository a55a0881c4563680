// The node's drop file DORINFO<n>.DEF, the caller's line, and the start of
// the session proper: the ANSI requirement and the entry into the main menu.
#pragma once

#include "door/control/main_menu.h"
#include "door/session/session.h"

namespace taviron::startup {

// Fills session.drop and MinutesAllowed from the drop file named by
// SystemDir and NodeNumber.
void ReadDropFile(Session& session);
// Opens the line named by the drop file unless in local mode, under ModemError.
void OpenCallerLine(Session& session);
// Opens the line, settles RemoteMode, applies the ANSI requirement and runs
// the main menu; never returns.
[[noreturn]] void StartSession(Session& session, const control::MenuItems& items);
// Tells a caller without ANSI graphics why the door cannot run; throws
// CallerRefused.
[[noreturn]] void RefuseWithoutAnsi(Session& session);

}  // namespace taviron::startup
