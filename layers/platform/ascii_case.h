// Letter case as DOS file names know it: only the ASCII letters have a case,
// every other byte (the code page's accented letters among them) stands for
// itself, whatever the host's locale says.
#pragma once

#include <string>
#include <string_view>

namespace taviron::platform {

constexpr char FoldedAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr char UpperAscii(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string FoldedAscii(std::string_view text) {
  std::string folded(text);
  for (char& c : folded) c = FoldedAscii(c);
  return folded;
}

inline std::string UpperAscii(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = UpperAscii(c);
  return upper;
}

}  // namespace taviron::platform
