// Main-menu item 3: yell for the sysop.
#pragma once

#include "session/session.h"

namespace taviron::services {

void YellToSysop(Session& session);

}  // namespace taviron::services
