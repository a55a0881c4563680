// The node's drop file DORINFO<n>.DEF, the caller's line, and the ANSI
// requirement the session proper starts with.
#pragma once

#include "door/session/session.h"

namespace taviron::startup {

// Fills session.drop and MinutesAllowed from the drop file named by
// SystemDir and NodeNumber.
void ReadDropFile(Session& session);
// Opens the line named by the drop file unless in local mode, under ModemError.
void OpenCallerLine(Session& session);
// Opens the line, settles RemoteMode and applies the ANSI requirement: a
// remote caller without ANSI graphics is refused, one with it is greeted.
void OpenSession(Session& session);
// Tells a caller without ANSI graphics why the door cannot run; throws
// CallerRefused.
[[noreturn]] void RefuseWithoutAnsi(Session& session);

}  // namespace taviron::startup
