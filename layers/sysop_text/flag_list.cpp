// Reading and writing the sysop's flag lists.
#include "layers/sysop_text/flag_list.h"

namespace taviron::sysop_text {

std::optional<FlagBytes> ReadFlagList(std::string_view text, std::string& error) {
  FlagBytes flags{};
  if (text == "-") return flags;
  std::size_t at = 0;
  while (true) {
    const std::size_t comma = text.find(',', at);
    const std::string_view flag = text.substr(at, comma - at);
    const char set = flag.size() == 2 ? static_cast<char>(flag[0] & ~0x20) : '\0';
    if (set < 'A' || set > 'D' || flag[1] < '1' || flag[1] > '8') {
      error = "the flag \"" + std::string(flag) +
              "\" is not one of A1 to D8 (sets A to D, flags 1 to 8)";
      return std::nullopt;
    }
    const auto bit = static_cast<std::uint8_t>(1U << (flag[1] - '1'));
    std::uint8_t& byte = flags[static_cast<std::size_t>(set - 'A')];
    if (byte & bit) {
      error = "the flag " + std::string(flag) + " is given twice";
      return std::nullopt;
    }
    byte |= bit;
    if (comma == std::string_view::npos) return flags;
    at = comma + 1;
  }
}

std::string FlagListText(const FlagBytes& flags) {
  std::string text;
  for (std::size_t set = 0; set < flags.size(); ++set)
    for (int flag = 0; flag < 8; ++flag)
      if (flags[set] & (1U << flag)) {
        if (!text.empty()) text += ',';
        text += static_cast<char>('A' + set);
        text += static_cast<char>('1' + flag);
      }
  return text.empty() ? "-" : text;
}

}  // namespace taviron::sysop_text
