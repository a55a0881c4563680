// Main-menu item 3: yell for the sysop.
#pragma once

#include <string_view>

#include "door/session/session.h"

namespace taviron::services {

void YellToSysop(Session& session);

// True when the local beeper stays silent: the time `now` (hh:mm) lies outside
// the yell hours from `yellStart` to `yellEnd` (hh:mm). Hours that pass
// midnight are always quiet; malformed texts count by their leading digits.
bool YellIsQuiet(std::string_view now, std::string_view yellStart, std::string_view yellEnd);

}  // namespace taviron::services
