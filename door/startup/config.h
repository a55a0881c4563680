// The door's own configuration file, TAVIRON.CFG, read once at start-up.
#pragma once

#include "door/session/session.h"

namespace taviron::startup {

// Reads the nine values of TAVIRON.CFG in the current directory into
// session.config; a missing file or one with fewer than nine values fails
// under the mode in force.
void ReadDoorConfig(Session& session);

}  // namespace taviron::startup
