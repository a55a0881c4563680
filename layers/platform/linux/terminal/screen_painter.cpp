// The frames of the sysop's terminal, from the door's screen model
// (screen_painter.h).
#include "layers/platform/linux/terminal/screen_painter.h"

#include <algorithm>
#include <utility>

#include "layers/platform/linux/terminal/cp437.h"

namespace taviron::platform::linux_host {

namespace {

// PC colour numbers have blue in bit 0 and red in bit 2; the terminal's
// setaf numbering has them the other way round.
int AnsiOrder(int pc) {
  return ((pc & 1) << 2) | (pc & 2) | ((pc & 4) >> 2);
}

bool IsBlank(const Cell& cell) {
  return cell.character == ' ' || cell.character == 0;
}

}  // namespace

ScreenPainter::ScreenPainter(TerminalStrings strings, bool utf8)
    : s_(std::move(strings)), utf8_(utf8) {
  // 64 pairs give the PC's 8 x 8; 129 and 16 colours the bright ones as
  // colours of their own instead of bold.
  colours_ = s_.foreground && s_.background && s_.colours >= 8 && s_.pairs >= 64;
  sixteen_ = colours_ && s_.colours >= 16 && s_.pairs >= 129;
  // A terminal with no pair to spare shows light grey on black in its own
  // colours, which are those on such terminals.
  const int pairsNeeded = (sixteen_ ? 16 : 8) * 8;
  greyIsOwn_ = colours_ && s_.pairs <= pairsNeeded && !s_.defaultColours.empty();
}

int ScreenPainter::Colour(int pc) const {
  const int base = s_.coloursInPcOrder ? (pc & 7) : AnsiOrder(pc & 7);
  return base + ((sixteen_ && (pc & 8)) ? 8 : 0);
}

ScreenPainter::Look ScreenPainter::LookOf(const Cell& cell) const {
  const int foreground = cell.foreground & 15;
  const int background = cell.background & 7;
  Look look;
  look.blink = (cell.foreground & 16) != 0;
  if (colours_) {
    look.bold = !sixteen_ && (foreground & 8) != 0;
    if (!(greyIsOwn_ && (foreground & 7) == 7 && background == 0)) {
      look.foreground = Colour(sixteen_ ? foreground : foreground & 7);
      look.background = Colour(background);
    }
  } else {
    look.bold = (foreground & 8) != 0;
    look.reverse = background != 0;
  }
  return look;
}

void ScreenPainter::SetLook(std::string& out, const Look& look) {
  if (look_ && *look_ == look) return;
  Look now = look_.value_or(Look{});
  const bool attributeOff =
      (now.bold && !look.bold) || (now.blink && !look.blink) || (now.reverse && !look.reverse);
  const bool ownColours = look.foreground < 0 && now.foreground >= 0;
  if (!look_ || attributeOff || ownColours) {
    out += s_.resetAttributes;
    // The reset gives the terminal's own colours back on most terminals; op
    // makes sure where the cell wants them.
    if (colours_ && look.foreground < 0) out += s_.defaultColours;
    now = Look{};
  }
  if (look.bold && !now.bold) out += s_.bold;
  if (look.blink && !now.blink) out += s_.blink;
  if (look.reverse && !now.reverse) out += s_.reverse;
  if (look.foreground >= 0 && look.foreground != now.foreground)
    out += s_.foreground(look.foreground);
  if (look.background >= 0 && look.background != now.background)
    out += s_.background(look.background);
  look_ = look;
}

void ScreenPainter::MoveTo(std::string& out, int row, int column) {
  if (row == row_ && column == column_) return;
  out += s_.move(row, column);
  row_ = row;
  column_ = column;
}

std::string ScreenPainter::Glyph(std::uint8_t character) const {
  if (utf8_) return Cp437ToUtf8(character == 0 ? ' ' : character);
  return std::string(1, character == 0 ? ' ' : Cp437ToAscii(character));
}

void ScreenPainter::PutGlyph(std::string& out, int row, int column, const std::string& glyph,
                             const FrameRequest& request) {
  const bool lastCell = row == request.rows - 1 && column == request.columns - 1;
  if (lastCell && s_.autoMargins && !s_.wrapsLate) {
    // The terminal would scroll after its last cell: wrap is turned off for
    // it, and where it cannot be the cell is left as it is.
    if (s_.wrapOff.empty() || s_.wrapOn.empty()) return;
    MoveTo(out, row, column);
    out += s_.wrapOff + glyph + s_.wrapOn;
  } else {
    MoveTo(out, row, column);
    out += glyph;
  }
  // After the last column the cursor waits to wrap or has wrapped.
  if (column == request.columns - 1) {
    row_ = column_ = -1;
  } else {
    ++column_;
  }
}

bool ScreenPainter::EraseRest(std::string& out, const Page& page, int row, int column,
                              int shownColumns, const FrameRequest& request) {
  if (s_.clearToLineEnd.empty() || shownColumns != request.columns || column >= shownColumns - 1) {
    return false;
  }
  const std::size_t first = static_cast<std::size_t>(row * kScreenColumns + column);
  const Look look = LookOf(page[first]);
  if (look.reverse || look.blink || (look.background >= 0 && !s_.erasesInColour)) return false;
  for (int c = column; c < shownColumns; ++c) {
    const Cell& cell = page[static_cast<std::size_t>(row * kScreenColumns + c)];
    if (!IsBlank(cell) || !(LookOf(cell) == look)) return false;
  }
  MoveTo(out, row, column);
  SetLook(out, look);
  out += s_.clearToLineEnd;
  return true;
}

void ScreenPainter::Forget() {
  valid_ = false;
  look_.reset();
  row_ = column_ = -1;
  cursorMode_ = -1;
}

std::string ScreenPainter::Repaint() {
  Forget();
  const Page page = shown_;
  return Frame(page, last_);
}

std::string ScreenPainter::Frame(const Page& page, const FrameRequest& request) {
  std::string out;
  const bool full = !valid_;
  bool cleared = false;
  if (full) {
    SetLook(out, Look{});
    if (!s_.clearScreen.empty()) {
      out += s_.clearScreen;
      cleared = true;
    }
    row_ = column_ = -1;
  }
  const int shownRows =
      std::min(request.noticeRow >= 0 ? request.noticeRow : request.rows, kScreenRows);
  const int shownColumns = std::min(request.columns, kScreenColumns);
  for (int row = 0; row < shownRows; ++row) {
    for (int column = 0; column < shownColumns; ++column) {
      const std::size_t index = static_cast<std::size_t>(row * kScreenColumns + column);
      const Cell& cell = page[index];
      if (!full && cell == shown_[index]) continue;
      if (cleared && IsBlank(cell) && LookOf(cell) == Look{}) continue;
      if (EraseRest(out, page, row, column, shownColumns, request)) break;
      SetLook(out, LookOf(cell));
      PutGlyph(out, row, column, Glyph(cell.character), request);
    }
  }
  shown_ = page;
  valid_ = true;

  if (request.noticeRow >= 0 &&
      (full || request.noticeRow != noticeRow_ || request.notice != notice_)) {
    std::string line = request.notice;
    line.resize(static_cast<std::size_t>(
                    std::max(request.columns - (request.noticeRow == request.rows - 1 ? 1 : 0), 0)),
                ' ');
    Look look;
    look.reverse = true;
    SetLook(out, look);
    MoveTo(out, request.noticeRow, 0);
    out += line;
    column_ += static_cast<int>(line.size());
    if (column_ >= request.columns) row_ = column_ = -1;
  }
  noticeRow_ = request.noticeRow;
  notice_ = request.notice;

  MoveTo(out, request.cursorRow, request.cursorColumn);
  if (request.cursorMode != cursorMode_) {
    if (request.cursorMode == 0) {
      out += s_.hideCursor;
    } else if (request.cursorMode == 2 && !s_.visibleCursor.empty()) {
      out += s_.visibleCursor;
    } else {
      out += s_.normalCursor;
    }
    cursorMode_ = request.cursorMode;
  }
  last_ = request;
  return out;
}

}  // namespace taviron::platform::linux_host
