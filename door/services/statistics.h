// Main-menu item 5: the caller's own figures.
#pragma once

#include "door/session/session.h"

namespace taviron::services {

void ShowStatistics(Session& session);

}  // namespace taviron::services
