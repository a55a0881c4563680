// Builders for the bytes a caller receives, so that expected byte strings in
// the tests read as what they are: renditions, cursor moves, line ends.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace taviron::fixtures {

// ESC "[" and the rest of a control sequence.
inline std::string Esc(std::string_view body) {
  return "\x1B[" + std::string(body);
}
// A rendition: ESC "[" parameters "m".
inline std::string Sgr(std::string_view parameters) {
  return Esc(parameters) + "m";
}
// The cursor to a row and column, counted from 1.
inline std::string Goto(int row, int column) {
  return Esc(std::to_string(row) + ";" + std::to_string(column) + "H");
}
// The door's line end, CR LF CR, and its clear of the caller's screen.
inline const std::string kLineEnd = "\r\n\r";
inline const std::string kClear = "\x1B[2J";

inline std::string Spaces(std::size_t n) {
  return std::string(n, ' ');
}
inline std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

}  // namespace taviron::fixtures
