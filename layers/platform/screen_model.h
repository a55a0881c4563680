// Our model of the PC's 80x25 colour text screen: two pages of cells, the
// colours, the cursor, and the print and scroll rules of the BIOS text window
// (rows 1 to 24 scroll, row 25 never does). Pure data: rendering it on a
// terminal is the ScreenView's job.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace taviron::platform {

inline constexpr int kScreenRows = 25;
inline constexpr int kScreenColumns = 80;
inline constexpr int kWindowRows = 24;  // rows that scroll

struct Cell {
  std::uint8_t character = ' ';  // code page 437
  std::uint8_t foreground = 7;   // 0 to 31; 16 and up blink
  std::uint8_t background = 0;   // 0 to 7
  bool operator==(const Cell&) const = default;
};

using Page = std::array<Cell, kScreenRows * kScreenColumns>;

class ScreenModel {
 public:
  ScreenModel();

  // Pages: the one written to and the one displayed (0 or 1).
  void SelectPages(int writePage, int displayPage);
  int WritePage() const { return writePage_; }
  int DisplayPage() const { return displayPage_; }
  void CopyPage(int from, int to);

  // Colours of the following output.
  void SetColour(int foreground, int background);
  void SetBackground(int background);
  int Foreground() const { return foreground_; }
  int Background() const { return background_; }

  // Fills the text window (rows 1 to 24) of the written page with blanks in
  // the current colours and homes the cursor; the status row stays.
  void Clear();

  // Cursor, rows and columns counted from 1.
  void MoveCursor(int row, int column);
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }
  void ShowCursor(bool visible) {
    cursorVisible_ = visible;
    ++generation_;
  }
  bool CursorVisible() const { return cursorVisible_; }
  void SetCursorShape(int start, int end);
  int CursorShapeStart() const { return shapeStart_; }
  int CursorShapeEnd() const { return shapeEnd_; }

  // Prints a text at the cursor by the print rules; CR and LF end the line.
  void Print(std::string_view text);
  // Ends the line: column 1 of the next row, scrolling rows 1 to 24 from 24 or 25.
  void EndLine();

  // Sets one cell of the written page as it was read back elsewhere (a
  // copy of another screen); the cursor and colours stay.
  void SetCell(int row, int column, const Cell& cell);

  // Read back a cell of the written page (or of a given page).
  const Cell& At(int row, int column) const { return At(writePage_, row, column); }
  const Cell& At(int page, int row, int column) const;
  const Page& Displayed() const { return pages_[displayPage_]; }
  // The characters of one row of the written page, for tests and fuzzing.
  std::string RowText(int row) const;

  // Counts changes, so a renderer can tell whether anything is new.
  std::uint64_t Generation() const { return generation_; }

 private:
  Cell& Mut(int row, int column);
  // A cell holding `character` in the current colours.
  Cell Coloured(std::uint8_t character) const;
  void PutCharacter(std::uint8_t character);
  void ScrollWindow();

  std::array<Page, 2> pages_{};
  int writePage_ = 0;
  int displayPage_ = 0;
  int foreground_ = 7;
  int background_ = 0;
  int row_ = 1;
  int column_ = 1;
  bool cursorVisible_ = true;
  int shapeStart_ = 6;
  int shapeEnd_ = 7;
  std::uint64_t generation_ = 0;
};

// Shows the displayed page of a model on the sysop's terminal.
class ScreenView {
 public:
  virtual ~ScreenView() = default;
  // Brings the terminal up to date with the model (only what changed).
  virtual void Present(const ScreenModel& model) = 0;
  // Hands the terminal to another program and takes it back afterwards.
  virtual void Suspend() = 0;
  virtual void Resume() = 0;
};

}  // namespace taviron::platform
