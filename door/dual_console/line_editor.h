// One line of input typed by the caller or the sysop.
#pragma once

#include <string>
#include <string_view>

#include "door/session/session.h"

namespace taviron::dual_console {

// Every code 0 to 255 except the digits.
const std::string& DigitOnlyRefusedSet();
// Control codes 0 and 3 to 31, and + < > space / \ : ; = ? [ ] | and ".
const std::string& FileNameRefusedSet();

// Returns the text typed up to Enter, letters in lower case.
std::string EditLine(Session& session, int maxLength, std::string_view refusedSet);

}  // namespace taviron::dual_console
