// The sysop's status line on local row 25 and the session clock.
#pragma once

#include "door/session/session.h"

namespace taviron::dual_console {

void ShowStatusLine(Session& session);
void RedrawStatusLine(Session& session);
void RefreshTimeLeft(Session& session);
void CheckClock(Session& session);

}  // namespace taviron::dual_console
