// An 80x25 terminal emulated by libvterm, so that tests can read what a
// sysop's or a caller's terminal would show: the characters of each row and
// each cell's colours as PC colour numbers.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "programs/taviron-caller/ansi_bbs.h"

struct VTerm;
struct VTermScreen;

namespace taviron::e2e {

struct ShownCell {
  char32_t character = ' ';
  int foreground = 7;  // PC colours: 0 to 15
  int background = 0;  // 0 to 7 (8 to 15 for a bright background)
  bool blink = false;
};

struct Position {
  int row;
  int column;
};

class VtermScreen {
 public:
  // The sysop's terminal takes UTF-8. A caller's terminal takes code page
  // 437 and, as BBS terminals do, homes the cursor when it clears the screen.
  enum class Encoding { Utf8, Cp437 };

  explicit VtermScreen(Encoding encoding, int rows = 25, int columns = 80);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(std::string_view bytes);
  // What the terminal answered to queries in the bytes fed (to be sent back).
  std::string TakeReplies();

  // Rows and columns count from 1. A row's text is UTF-8, one character per
  // column, blanks at the end included.
  std::string Row(int row) const;
  // `count` characters of a row from `column` on, as UTF-8.
  std::string Text(int row, int column, int count) const;
  ShownCell At(int row, int column) const;
  // The first place where `text` (UTF-8) stands on one row.
  std::optional<Position> Find(std::string_view text) const;
  bool Shows(std::string_view text) const { return Find(text).has_value(); }
  // The whole screen, one line per row, for failure messages.
  std::string Dump() const;

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }

 private:
  static void Output(const char* bytes, std::size_t length, void* self);

  Encoding encoding_;
  int rows_;
  int columns_;
  VTerm* vt_;
  VTermScreen* screen_;
  std::string replies_;
  taviron::caller::AnsiBbsTranslation bbs_;
};

// The UTF-8 form of one code point.
std::string Utf8(char32_t codePoint);

}  // namespace taviron::e2e
