// The notice of a terminal that cannot show the whole PC screen.
#include "layers/platform/linux/terminal/terminal_notice.h"

#include "layers/platform/screen_model.h"

namespace taviron::platform::linux_host {

// Words the notice from the terminal's size and colours, and picks its row by first asking whether
// there are any words, so the two functions cannot disagree on when a notice is due.
std::string TerminalNotice(int rows, int columns, bool colours) {
  const bool small = rows < kScreenRows || columns < kScreenColumns;
  if (!small && colours) return {};
  std::string notice = "TAVIRON needs an 80x25 colour terminal; this one ";
  if (!small) return notice + "has no colours";
  notice += "is " + std::to_string(columns) + "x" + std::to_string(rows);
  if (!colours) notice += " without colours";
  return notice;
}

int TerminalNoticeRow(int rows, int columns, bool colours, bool keyTyped) {
  if (TerminalNotice(rows, columns, colours).empty() || rows < 1) return -1;
  const bool small = rows < kScreenRows || columns < kScreenColumns;
  // 30 rows without colours give row 29, below the screen; 20 rows give 19 even after a key; 25x80
  // without colours gives 24 until a key is typed, then -1.
  if (rows > kScreenRows || small || !keyTyped) return rows - 1;
  return -1;
}

}  // namespace taviron::platform::linux_host
