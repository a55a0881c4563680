// Screen frames: the door's displayed 80x25 page and cursor as the console
// protocol carries them. A frame holds the cursor and some rows, each whole
// (80 cells of character and PC attribute); a full frame holds all 25. The
// door sends a full frame first and afterwards only the rows that changed.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace taviron::console_protocol {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

// A cell as the PC holds it: the character (code page 437) and the attribute
// byte (foreground in bits 0-3, background in bits 4-6, blink in bit 7).
struct FrameCell {
  std::uint8_t character = ' ';
  std::uint8_t attribute = 0x07;
  bool operator==(const FrameCell&) const = default;
};

// The attribute of a foreground 0 to 31 (16 and up blink) and background 0 to 7.
constexpr std::uint8_t Attribute(int foreground, int background) {
  return static_cast<std::uint8_t>((foreground & 15) | ((background & 7) << 4) |
                                   ((foreground & 16) != 0 ? 0x80 : 0));
}
constexpr int ForegroundOf(std::uint8_t attribute) {
  return (attribute & 15) | ((attribute & 0x80) != 0 ? 16 : 0);
}
constexpr int BackgroundOf(std::uint8_t attribute) {
  return (attribute >> 4) & 7;
}

struct ScreenState {
  std::array<FrameCell, kRows * kColumns> cells{};
  int cursorRow = 1;     // 1 to 25
  int cursorColumn = 1;  // 1 to 80
  bool cursorVisible = true;
  int shapeStart = 6;  // 0 to 31, as the PC's cursor scan lines
  int shapeEnd = 7;
  bool operator==(const ScreenState&) const = default;

  FrameCell& At(int row, int column) {
    return cells[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
  }
  const FrameCell& At(int row, int column) const {
    return cells[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
  }
};

// The payload of a frame bringing `before` up to `after`: the rows that
// differ and the cursor, or every row when `before` is null. Empty when
// nothing differs.
std::string EncodeFrame(const ScreenState* before, const ScreenState& after);

// Applies a frame's payload to `state`; false (and `state` untouched) when it
// is malformed: a row out of range or twice, a partial row, a cursor outside.
// A full frame must hold every row.
bool ApplyFrame(std::string_view payload, ScreenState& state);

// The largest frame: every row and the cursor.
inline constexpr std::size_t kFullFrameSize = 7 + kRows * (1 + 2 * kColumns);

}  // namespace taviron::console_protocol
