// Screen frames: encoding the rows that changed, and applying a frame with
// every field checked before anything is changed.
#include "layers/console_protocol/screen_frame.h"

#include <algorithm>
#include <bitset>

namespace taviron::console_protocol {

namespace {

// Carries a screen as the rows that changed. EncodeFrame compares the screen with the one before
// it and writes a head, then each differing row; without a screen before, it writes every row and
// sets kFull. ApplyFrame checks the whole payload first and only then writes, so a refused frame
// leaves the screen as it was. A frame without kFull gives the right picture only on a screen
// equal to the `before` it was made from.
constexpr std::uint8_t kFull = 1;
constexpr std::size_t kHead = 7;  // flags, cursor row, column, shown, shape, rows
// The row's number, then a character and an attribute for each column.
constexpr std::size_t kRowSize = 1 + 2 * kColumns;

bool RowDiffers(const ScreenState& a, const ScreenState& b, int row) {
  // Rows count from 1 and lie one after another in `cells`, so row 1 begins at 0 and row 2 at
  // kColumns.
  const auto begin = static_cast<std::size_t>((row - 1) * kColumns);
  return !std::equal(a.cells.begin() + begin, a.cells.begin() + begin + kColumns,
                     b.cells.begin() + begin);
}

bool SameCursor(const ScreenState& a, const ScreenState& b) {
  return a.cursorRow == b.cursorRow && a.cursorColumn == b.cursorColumn &&
         a.cursorVisible == b.cursorVisible && a.shapeStart == b.shapeStart &&
         a.shapeEnd == b.shapeEnd;
}

std::uint8_t Byte(int value) {
  return static_cast<std::uint8_t>(value);
}

}  // namespace

std::string EncodeFrame(const ScreenState* before, const ScreenState& after) {
  std::string rows;
  int count = 0;
  for (int row = 1; row <= kRows; ++row) {
    if (before != nullptr && !RowDiffers(*before, after, row)) continue;
    rows.push_back(static_cast<char>(row));
    for (int column = 1; column <= kColumns; ++column) {
      rows.push_back(static_cast<char>(after.At(row, column).character));
      rows.push_back(static_cast<char>(after.At(row, column).attribute));
    }
    ++count;
  }
  // The empty string means that there is nothing to send; ApplyFrame would refuse it as a frame.
  // When only the cursor changed, a head with a count of 0 still goes out.
  if (before != nullptr && count == 0 && SameCursor(*before, after)) return {};
  std::string payload;
  payload.reserve(kHead + rows.size());
  payload.push_back(static_cast<char>(before == nullptr ? kFull : 0));
  // The order must match the offsets 1 to 6 that ApplyFrame reads. The masks keep the shape lines
  // within the 31 it accepts, so 33 goes out as 1.
  for (const int value : {after.cursorRow, after.cursorColumn, after.cursorVisible ? 1 : 0,
                          after.shapeStart & 31, after.shapeEnd & 31, count}) {
    payload.push_back(static_cast<char>(Byte(value)));
  }
  payload.append(rows);
  return payload;
}

bool ApplyFrame(std::string_view payload, ScreenState& state) {
  // The head must be whole before its bytes are read, as `at` checks no bounds.
  if (payload.size() < kHead) return false;
  const auto at = [&payload](std::size_t index) {
    return static_cast<std::uint8_t>(payload[index]);
  };
  const std::uint8_t flags = at(0);
  const int row = at(1);
  const int column = at(2);
  const int count = at(6);
  // The cursor must lie on the screen even when it is hidden.
  if ((flags & ~kFull) != 0 || row < 1 || row > kRows || column < 1 || column > kColumns ||
      at(3) > 1 || at(4) > 31 || at(5) > 31 || count > kRows) {
    return false;
  }
  // The size must fit exactly, so bytes left over are refused as well as missing ones, and the
  // loops below stay inside the payload.
  if (payload.size() != kHead + static_cast<std::size_t>(count) * kRowSize) return false;
  if ((flags & kFull) != 0 && count != kRows) return false;
  // One bit more than there are rows, because row numbers start at 1 and bit 0 stays unused.
  std::bitset<kRows + 1> seen;
  for (int index = 0; index < count; ++index) {
    const int number = at(kHead + static_cast<std::size_t>(index) * kRowSize);
    // The range is tested first because bitset::test throws beyond its size. As no row may come
    // twice, a full frame with kRows rows covers the whole screen. The rows may come in whatever
    // order.
    if (number < 1 || number > kRows || seen.test(static_cast<std::size_t>(number))) return false;
    seen.set(static_cast<std::size_t>(number));
  }
  for (int index = 0; index < count; ++index) {
    const std::size_t base = kHead + static_cast<std::size_t>(index) * kRowSize;
    const int number = at(base);
    for (int c = 1; c <= kColumns; ++c) {
      // Skips the row's number and two bytes for each column before: column 3 has its character at
      // base + 5 and its attribute at base + 6.
      const std::size_t cell = base + 1 + static_cast<std::size_t>(c - 1) * 2;
      state.At(number, c) = FrameCell{at(cell), at(cell + 1)};
    }
  }
  state.cursorRow = row;
  state.cursorColumn = column;
  state.cursorVisible = at(3) == 1;
  state.shapeStart = at(4);
  state.shapeEnd = at(5);
  return true;
}

}  // namespace taviron::console_protocol
