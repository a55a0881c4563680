// Tells a UTF-8 terminal from an 8-bit one by where its cursor ends up: a
// character written as three UTF-8 bytes moves a UTF-8 terminal one column
// and any other three; the terminal's answer to ESC "[6n" (ESC "[" row ";"
// column "R") says which. Pure byte work, usable on any line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace taviron::telnet {

// Written to the terminal: column 1, one box-drawing character in UTF-8,
// the cursor's position asked for.
inline constexpr std::string_view kCursorProbe = "\r\xE2\x94\x80\x1b[6n";
// Written once the answer came (or not): the probe's trace wiped.
inline constexpr std::string_view kCursorProbeWipe = "\r\x1b[K";

// Takes the terminal's answer out of its keys, one piece after another (an
// answer may be cut across pieces). Bytes that turn out not to belong to an
// answer are passed on as keys, in their order.
class CursorReportReader {
 public:
  // Appends the keys in `fromCaller` to `keys`; true once an answer has
  // been read (it is read once; later bytes are all keys).
  bool Read(std::string_view fromCaller, std::string& keys);
  // The column of the answer: 2 for a UTF-8 terminal.
  std::optional<int> Column() const { return column_; }
  // Passes on what is held of an unfinished answer (the wait is over).
  void GiveUp(std::string& keys);

 private:
  std::string held_;  // ESC "[" digits ";" digits, so far
  std::optional<int> column_;
};

}  // namespace taviron::telnet
