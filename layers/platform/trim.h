// Blanks cut from the ends of a text: the one trim that the door and the
// programs beside it share. `blanks` names the bytes that count as blank
// (a space unless the caller says otherwise, as a drop file's tabs).
#pragma once

#include <string_view>

namespace taviron::platform {

inline std::string_view TrimStart(std::string_view text, std::string_view blanks = " ") {
  const auto first = text.find_first_not_of(blanks);
  return first == std::string_view::npos ? std::string_view() : text.substr(first);
}

inline std::string_view TrimEnd(std::string_view text, std::string_view blanks = " ") {
  const auto last = text.find_last_not_of(blanks);
  return last == std::string_view::npos ? std::string_view() : text.substr(0, last + 1);
}

inline std::string_view Trim(std::string_view text, std::string_view blanks = " ") {
  return TrimEnd(TrimStart(text, blanks), blanks);
}

}  // namespace taviron::platform
