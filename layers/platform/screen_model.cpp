// The PC text screen as plain data: pages of cells, colours, the cursor and
// the BIOS-style print, wrap and scroll rules of the text window.
#include "layers/platform/screen_model.h"

#include <algorithm>

namespace taviron::platform {

namespace {

constexpr std::uint8_t kCarriageReturn = 13;
constexpr std::uint8_t kLineFeed = 10;

int Index(int row, int column) {
  return (row - 1) * kScreenColumns + (column - 1);
}

bool Inside(int row, int column) {
  return row >= 1 && row <= kScreenRows && column >= 1 && column <= kScreenColumns;
}

int ValidPage(int page) {
  return page == 1 ? 1 : 0;
}

}  // namespace

ScreenModel::ScreenModel() = default;

void ScreenModel::SelectPages(int writePage, int displayPage) {
  writePage_ = ValidPage(writePage);
  displayPage_ = ValidPage(displayPage);
  ++generation_;
}

void ScreenModel::CopyPage(int from, int to) {
  pages_[ValidPage(to)] = pages_[ValidPage(from)];
  ++generation_;
}

void ScreenModel::SetColour(int foreground, int background) {
  foreground_ = foreground & 31;
  background_ = background & 7;
  ++generation_;
}

void ScreenModel::SetBackground(int background) {
  background_ = background & 7;
  ++generation_;
}

void ScreenModel::Clear() {
  // Clearing empties the text window only: the status row below it is the
  // sysop's and stays until it is drawn again.
  std::fill_n(pages_[writePage_].begin(), kWindowRows * kScreenColumns, Coloured(' '));
  row_ = 1;
  column_ = 1;
  ++generation_;
}

void ScreenModel::MoveCursor(int row, int column) {
  row_ = std::clamp(row, 1, kScreenRows);
  column_ = std::clamp(column, 1, kScreenColumns);
  ++generation_;
}

void ScreenModel::SetCursorShape(int start, int end) {
  shapeStart_ = start;
  shapeEnd_ = end;
  ++generation_;
}

void ScreenModel::Print(std::string_view text) {
  if (text.empty()) return;
  // The fit test counts the whole text, line ends included.
  const int room = kScreenColumns - column_ + 1;
  if (column_ != 1 && static_cast<int>(text.size()) > room) EndLine();
  for (const char byte : text) {
    const auto character = static_cast<std::uint8_t>(byte);
    if (character == kCarriageReturn || character == kLineFeed) {
      EndLine();
    } else {
      PutCharacter(character);
    }
  }
  ++generation_;
}

void ScreenModel::EndLine() {
  if (row_ >= kWindowRows) {
    // Row 25 lies outside the window: leaving it lands on the window's last row.
    ScrollWindow();
    row_ = kWindowRows;
  } else {
    ++row_;
  }
  column_ = 1;
  ++generation_;
}

void ScreenModel::SetCell(int row, int column, const Cell& cell) {
  if (!Inside(row, column)) return;
  Mut(row, column) = cell;
  ++generation_;
}

const Cell& ScreenModel::At(int page, int row, int column) const {
  static const Cell outside{};
  if (!Inside(row, column)) return outside;
  return pages_[ValidPage(page)][Index(row, column)];
}

std::string ScreenModel::RowText(int row) const {
  std::string text;
  if (row < 1 || row > kScreenRows) return text;
  text.reserve(kScreenColumns);
  for (int column = 1; column <= kScreenColumns; ++column) {
    text.push_back(static_cast<char>(At(row, column).character));
  }
  return text;
}

Cell& ScreenModel::Mut(int row, int column) {
  return pages_[writePage_][Index(row, column)];
}

Cell ScreenModel::Coloured(std::uint8_t character) const {
  return Cell{character, static_cast<std::uint8_t>(foreground_),
              static_cast<std::uint8_t>(background_)};
}

void ScreenModel::PutCharacter(std::uint8_t character) {
  // The cursor may rest just past column 80; the next character wraps first.
  if (column_ > kScreenColumns) EndLine();
  Mut(row_, column_) = Coloured(character);
  ++column_;
}

void ScreenModel::ScrollWindow() {
  Page& page = pages_[writePage_];
  const auto rowStart = [&page](int row) { return page.begin() + Index(row, 1); };
  std::copy(rowStart(2), rowStart(kWindowRows + 1), rowStart(1));
  std::fill(rowStart(kWindowRows), rowStart(kWindowRows + 1), Coloured(' '));
}

}  // namespace taviron::platform
