// TAVIRON.CFG as the door reads it: nine values, one per line, comment lines
// beginning with ";" in the very first column allowed anywhere among them,
// and what a value of the file must look like. Shared by the door and the
// programs that check a node or run the transfer for it.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "layers/platform/files.h"

namespace taviron::node_check {

inline constexpr char kConfigFileName[] = "TAVIRON.CFG";
inline constexpr std::size_t kConfigValueCount = 9;

// The values in file order, each as read (the directories keep their
// trailing backslash here).
using ConfigValues = std::array<std::string, kConfigValueCount>;

// Reads the nine values; nothing when the file ends before the ninth (a
// comment does not count). Lines after the ninth value are never read.
std::optional<ConfigValues> ReadConfigValues(platform::TextReader& reader);

// The 1-based line of the file that holds value `value` (0-based), for the
// sysop's messages; 0 when the file has fewer values.
int LineOfValue(platform::TextReader& reader, std::size_t value);

// One trailing backslash removed, as the door does for its directories.
std::string WithoutTrailingBackslash(std::string value);

// True for a time of day written "hh:mm", 00:00 to 23:59.
bool IsTimeOfDay(std::string_view text);

}  // namespace taviron::node_check
