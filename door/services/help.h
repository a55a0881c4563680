// Main-menu item 4: the help page.
#pragma once

#include "door/session/session.h"

namespace taviron::services {

void ShowHelp(Session& session);

}  // namespace taviron::services
