// What the door demands of the two caller files a BBS writes for it, as pure
// rules over their bytes: the caller record EXITINFO.BBS and the drop file
// DORINFO<node>.DEF. The door and the node check read them by these rules.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace taviron::node_check {

// The lines of a drop file the door reads; the rest are never looked at.
inline constexpr std::size_t kDropFileLines = 12;

// Why the door refuses a caller record ("400 bytes, a caller record holds
// 453 or more"), or nothing when it takes it. The first fault the door
// meets reading the record in order is the one named.
std::optional<std::string> CallerRecordFault(std::span<const std::uint8_t> record);

// The drop file's name for a node: "DORINFO" + the node number + ".DEF".
std::string DropFileName(std::string_view nodeNumber);

// The four comma-separated values of the speed line (line 5), blanks before
// each value skipped. Values the line lacks are empty; values after the
// fourth are ignored.
std::vector<std::string> SplitSpeedLine(std::string_view line);

// The whole number of line 12, the caller's minutes: leading blanks, an
// optional sign, digits and an optional fraction, rounded to the nearest
// integer (halves to even). Nothing when it lies outside -32768 to 32767.
std::optional<std::int16_t> DropFileWholeNumber(std::string_view text);

// The line settings of the speed line as the door opens the line with them
// ("19200,N,8,1"); nothing when the speed is no speed followed by " BAUD".
std::optional<std::string> LineSettings(std::string_view speedLine);

// Why the door refuses a drop file of these lines (all of it that could be
// read, up to twelve), or nothing. The door's order: too few lines, then the
// minutes, then the speed.
std::optional<std::string> DropFileFault(const std::vector<std::string>& lines);

}  // namespace taviron::node_check
