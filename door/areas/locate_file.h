// Main-menu item 6: find a file name or pattern in every accessible area.
#pragma once

#include "door/session/session.h"

namespace taviron::areas {

void LocateFile(Session& session);

}  // namespace taviron::areas
