// A caller's or an area's four flag sets as the sysop writes them: "-" for
// none, or a comma list of A1 to D8 (set A to D, flag 1 to 8).
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace taviron::sysop_text {

// Sets A to D in file order; bit f-1 of set s is flag f.
using FlagBytes = std::array<std::uint8_t, 4>;

// The flag sets `text` names (the set letter in either case); nothing with
// `error` for anything that is not a flag, or a flag given twice.
std::optional<FlagBytes> ReadFlagList(std::string_view text, std::string& error);

// The flag sets as "-" or a comma list of A1..D8 in set and flag order.
std::string FlagListText(const FlagBytes& flags);

}  // namespace taviron::sysop_text
