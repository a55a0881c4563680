// The screens that end a session: the final screen of each end reason and
// the error screens of the failure modes.
#pragma once

#include "door/session/session.h"

namespace taviron::control {

// The final screen of NormalEnd, SysopHangUp or TimeLimit, on both sides;
// AfterError draws nothing, leaving the error screen in place.
void DrawFinalScreen(Session& session, EndReason reason);

// The error screen of a failure under GeneralError, on both sides; ends
// with EndSession(AfterError).
[[noreturn]] void GeneralErrorScreen(Session& session);

// The local-only screen of a start-up failure (ConfigFileError,
// CallerRecordError, DropFileError or ModemError); ends with
// EndSession(AfterError).
[[noreturn]] void StartupErrorScreen(Session& session, FailureMode mode);

// The error screen of the mode a failure was raised under.
[[noreturn]] void ShowErrorScreen(Session& session, FailureMode mode);

}  // namespace taviron::control
