// Drawing the progress box as terminal bytes.
#include "programs/bimodem/progress_view.h"

#include <cmath>
#include <cstdio>
#include <string_view>

namespace taviron::bimodem {

namespace {

// Builds the progress box as a string of escape sequences and text; writing it to the terminal is
// left to the caller. DrawProgress turns a state into four rows (title, figures, bar, message),
// fits each to one width and frames them at fixed positions, so each drawing covers the one
// before. ClearProgress blanks the same rows. Both save the cursor first and restore it last.
constexpr int kLeft = 2;     // the box's first column
// With the borders in columns 2 and 79, column 80 stays unwritten and no row can wrap.
constexpr int kInside = 76;  // columns between its borders

std::string MoveTo(int row, int column) {
  return "\x1b[" + std::to_string(row) + ';' + std::to_string(column) + 'H';
}

// `text` cut or padded to `width` columns; bytes of 0x80 and up (a UTF-8
// sequence) are counted by their lead bytes, so each character is a column.
std::string Fitted(std::string_view text, int width) {
  std::string out;
  int columns = 0;
  for (char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    const bool lead = (byte & 0xC0) != 0x80;
    // Stops only at a lead byte, so the last character that fits keeps all its continuation bytes.
    if (lead && columns == width) break;
    // Control bytes become '?', so an ESC or line feed in a file name cannot move the cursor out
    // of the box.
    out += byte < 0x20 || byte == 0x7F ? '?' : c;
    if (lead) ++columns;
  }
  return out + std::string(static_cast<std::size_t>(width - columns), ' ');
}

std::string Repeated(std::string_view piece, int times) {
  std::string out;
  for (int i = 0; i < times; ++i) out += piece;
  return out;
}

std::string Duration(double seconds) {
  // Rounded before the form is chosen: 3599.6 becomes 3600 and shows as 1:00:00, while 75 shows as
  // 01:15.
  const long whole = std::lround(seconds);
  char text[32];
  if (whole >= 3600) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", whole / 3600, whole / 60 % 60, whole % 60);
  } else {
    std::snprintf(text, sizeof text, "%02ld:%02ld", whole / 60, whole % 60);
  }
  return text;
}

std::string Rate(double bytesPerSecond) {
  char text[32];
  if (bytesPerSecond >= 1e6) {
    std::snprintf(text, sizeof text, "%.1f MB/s", bytesPerSecond / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.1f KB/s", bytesPerSecond / 1e3);
  }
  return text;
}

}  // namespace

std::string Grouped(std::uint64_t value) {
  std::string digits = std::to_string(value);
  // Works from the right, so an insertion never shifts the places still to come: 1234567 gets
  // commas at 4, then 1. Stopping at 0 avoids a leading comma.
  for (int at = static_cast<int>(digits.size()) - 3; at > 0; at -= 3) {
    digits.insert(static_cast<std::size_t>(at), ",");
  }
  return digits;
}

std::string DrawProgress(const ProgressState& state, bool utf8) {
  const std::string_view horizontal = utf8 ? "\u2500" : "-";
  const std::string_view vertical = utf8 ? "\u2502" : "|";
  const std::string_view full = utf8 ? "\u2588" : "#";
  const std::string_view empty = utf8 ? "\u2591" : ".";

  std::string title = state.heading;
  if (state.index > 0) {
    title += " file " + std::to_string(state.index);
    if (state.count > 0) title += " of " + std::to_string(state.count);
  }
  if (!state.name.empty()) title += ": " + state.name;

  std::string figures;
  if (state.index > 0) {
    figures = Grouped(state.done);
    if (state.size > 0) figures += " of " + Grouped(state.size);
    figures += " bytes";
    if (state.rate > 0) {
      figures += "   " + Rate(state.rate);
      // The sizes are unsigned, so a file that outgrew its stated size would wrap to a huge
      // remainder. 300,000 bytes left at 4,000 a second gives "01:15 left".
      if (state.size > state.done) {
        figures += "   " + Duration(double(state.size - state.done) / state.rate) + " left";
      }
    }
  }

  std::string bar;
  // An unknown size draws no bar; 0 of 0 would otherwise count as complete.
  if (state.index > 0 && state.size > 0) {
    constexpr int kCells = 64;
    // Capped at 1, which keeps the count of empty cells from going negative and the percentage
    // within its buffer.
    const double share = state.done >= state.size ? 1.0 : double(state.done) / double(state.size);
    // Cut off, not rounded, so the bar fills only at the end: 999 of 1,000 bytes gives 63 cells
    // and 99%.
    const int filled = static_cast<int>(share * kCells);
    char percent[8];
    std::snprintf(percent, sizeof percent, "%3d%%", static_cast<int>(share * 100));
    bar = "[" + Repeated(full, filled) + Repeated(empty, kCells - filled) + "] " + percent;
  }

  const std::string topLeft = utf8 ? "\u250c" : "+";
  const std::string topRight = utf8 ? "\u2510" : "+";
  const std::string bottomLeft = utf8 ? "\u2514" : "+";
  const std::string bottomRight = utf8 ? "\u2518" : "+";
  // Must stay plain ASCII, as its byte count is taken as columns: 2 + 9 + 65 fill the 76 inside.
  const std::string label = " BIMODEM ";
  // ESC 7 is split into two literals because the hex escape would otherwise take in the 7 as
  // another digit.
  std::string out =
      "\x1b"
      "7";                 // keep the cursor and colours of the door's screen
  out += "\x1b[0;37;44m";  // light grey on blue
  out += MoveTo(kProgressTop, kLeft) + topLeft + Repeated(horizontal, 2) + label +
         Repeated(horizontal, kInside - 2 - static_cast<int>(label.size())) + topRight;
  const std::string rows[] = {title, figures, bar, state.message};
  int row = kProgressTop + 1;
  // Empty rows are drawn too, as blanks, which wipes longer text left from the previous drawing.
  for (const std::string& text : rows) {
    out += MoveTo(row++, kLeft) + std::string(vertical) + ' ' + Fitted(text, kInside - 2) + ' ' +
           std::string(vertical);
  }
  out += MoveTo(kProgressBottom, kLeft) + bottomLeft + Repeated(horizontal, kInside) + bottomRight;
  out +=
      "\x1b[0m\x1b"
      "8";
  return out;
}

std::string ClearProgress() {
  // Colours are reset before erasing, since many terminals fill an erased line with the current
  // background.
  std::string out =
      "\x1b"
      "7\x1b[0m";
  for (int row = kProgressTop; row <= kProgressBottom; ++row) out += MoveTo(row, 1) + "\x1b[2K";
  return out +
         "\x1b"
         "8";
}

}  // namespace taviron::bimodem
