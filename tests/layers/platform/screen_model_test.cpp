// The screen model's print, wrap, scroll and page rules, checked on its cells.
#include "layers/platform/screen_model.h"

#include <gtest/gtest.h>

#include <string>

namespace taviron::platform {
namespace {

// Fills every window row with its own letter so that a scroll shows in the cells.
void FillRows(ScreenModel& screen) {
  // Row 1 gets 'A', row 24 'X' and row 25, the status row, 'Y'. Each print is exactly one row wide
  // and starts in column 1, so it leaves the cursor in column 81 without ending the line, and
  // filling the last rows scrolls nothing.
  for (int row = 1; row <= kScreenRows; ++row) {
    screen.MoveCursor(row, 1);
    screen.Print(std::string(kScreenColumns, static_cast<char>('A' + row - 1)));
  }
}

std::string Line(char letter) {
  return std::string(kScreenColumns, letter);
}

// A print from a given cursor position: where the text lands and where the
// cursor ends up.
struct PrintCase {
  const char* name;
  int row;
  int column;
  std::string text;
  int firstRow;  // where the text's first character lands
  int firstColumn;
  int cursorRow;
  // 81 stands for a full row: the cursor rests past the last cell until the next print or line end
  // moves it.
  int cursorColumn;
};

class PrintRules : public ::testing::TestWithParam<PrintCase> {};

TEST_P(PrintRules, PlacesTextAndCursor) {
  const PrintCase& c = GetParam();
  ScreenModel screen;
  screen.MoveCursor(c.row, c.column);
  screen.Print(c.text);
  // Cells hold unsigned bytes while char may be signed, hence the cast. Only the first character
  // is looked up; the cursor position accounts for the rest of the text.
  EXPECT_EQ(screen.At(c.firstRow, c.firstColumn).character, static_cast<std::uint8_t>(c.text[0]));
  EXPECT_EQ(screen.CursorRow(), c.cursorRow);
  EXPECT_EQ(screen.CursorColumn(), c.cursorColumn);
}

// Text that does not fit in the rest of its row starts on the next one. "abc" at column 78 ends in
// 80 and stays; at 79 it would need 81 and moves to row 4. From column 1 there is no better row,
// so 85 characters put 80 on row 3 and 5 on row 4, cursor in column 6. Line ends count as
// characters in the fit: "ab\ncd" at 77 is five long, would reach 81, and so moves. CR and LF each
// end a line, so CR LF drops two rows.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintRules,
    ::testing::Values(PrintCase{"AdvancesCursor", 3, 10, "abc", 3, 10, 3, 13},
                      PrintCase{"FillsRowToTheEdge", 3, 78, "abc", 3, 78, 3, 81},
                      PrintCase{"TooLongMovesToNextRow", 3, 79, "abc", 4, 1, 4, 4},
                      PrintCase{"LongTextInColumnOneWraps", 3, 1, std::string(85, 'x'), 3, 1, 4, 6},
                      PrintCase{"LongTextElsewhereStartsOnNextRowThenWraps", 3, 2,
                                std::string(85, 'x'), 4, 1, 5, 6},
                      PrintCase{"EmbeddedLineEndsCountTowardsFit", 3, 77, "ab\ncd", 4, 1, 5, 3},
                      PrintCase{"CarriageReturnEndsLine", 3, 5, "ab\rcd", 3, 5, 4, 3},
                      PrintCase{"LineFeedEndsLine", 3, 5, "ab\ncd", 3, 5, 4, 3},
                      PrintCase{"CrLfEndsTwoLines", 3, 5, "ab\r\ncd", 3, 5, 5, 3},
                      PrintCase{"StatusRowAcceptsFullWidth", 25, 1, std::string(80, 's'), 25, 1, 25,
                                81}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenModel, CharacterPastColumnEightyGoesToNextRow) {
  ScreenModel screen;
  screen.MoveCursor(2, 80);
  screen.Print("a");
  // The wrap is put off: filling column 80 keeps the cursor on row 2, and only the next character
  // moves it to row 3.
  EXPECT_EQ(screen.CursorColumn(), 81);
  screen.Print("b");
  EXPECT_EQ(screen.At(2, 80).character, 'a');
  EXPECT_EQ(screen.At(3, 1).character, 'b');
  EXPECT_EQ(screen.CursorRow(), 3);
  EXPECT_EQ(screen.CursorColumn(), 2);
}

TEST(ScreenModel, PrintUsesCurrentColoursAndKeepsControlGlyphs) {
  ScreenModel screen;
  // 16 is the blink bit on top of colour 14. It is stored as part of the foreground, so the cells
  // read back 30.
  screen.SetColour(14 + 16, 1);
  screen.MoveCursor(1, 1);
  // The length is passed because the last byte is zero, where a plain C string would end. Unlike
  // CR and LF, these control bytes each take a cell and move the cursor one column.
  screen.Print(std::string("\x01\x06\x07\x1b\xb3\x00", 6));
  const std::uint8_t expected[] = {1, 6, 7, 27, 179, 0};
  for (int column = 1; column <= 6; ++column) {
    const Cell& cell = screen.At(1, column);
    EXPECT_EQ(cell.character, expected[column - 1]) << "column " << column;
    EXPECT_EQ(cell.foreground, 30);
    EXPECT_EQ(cell.background, 1);
  }
  EXPECT_EQ(screen.CursorColumn(), 7);
}

TEST(ScreenModel, SetBackgroundKeepsForeground) {
  ScreenModel screen;
  screen.SetColour(11, 1);
  screen.SetBackground(3);
  EXPECT_EQ(screen.Foreground(), 11);
  EXPECT_EQ(screen.Background(), 3);
}

TEST(ScreenModel, ClearFillsTextWindowInCurrentColoursAndHomes) {
  ScreenModel screen;
  FillRows(screen);
  const std::string statusRow = screen.RowText(25);
  // RowText gives only characters, so one whole cell is kept as well to show that the status row's
  // colours survive the clear.
  const Cell statusCell = screen.At(25, 80);
  screen.SetColour(2, 4);
  screen.MoveCursor(10, 10);
  screen.Clear();
  EXPECT_EQ(screen.CursorRow(), 1);
  EXPECT_EQ(screen.CursorColumn(), 1);
  for (int row : {1, 12, 24}) {
    EXPECT_EQ(screen.RowText(row), Line(' '));
    EXPECT_EQ(screen.At(row, 80), (Cell{' ', 2, 4}));
  }
  EXPECT_EQ(screen.RowText(25), statusRow);
  EXPECT_EQ(screen.At(25, 80), statusCell);
}

// Ending a line from the foot of the window, or from the status row.
struct ScrollCase {
  const char* name;
  int fromRow;
};

class ScrollRules : public ::testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollRules, ScrollsWindowAndSparesStatusRow) {
  ScreenModel screen;
  FillRows(screen);
  screen.SetColour(7, 5);
  screen.MoveCursor(GetParam().fromRow, 10);
  screen.EndLine();
  // Both starting rows end up on row 24: from the foot the cursor stays there, and from the status
  // row it comes back into the window.
  EXPECT_EQ(screen.CursorRow(), 24);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.RowText(1), Line('B'));
  EXPECT_EQ(screen.RowText(23), Line('X'));
  EXPECT_EQ(screen.RowText(24), Line(' '));
  // The row that scrolls in takes the background current at that moment, 5, not the one the old
  // rows were printed with.
  EXPECT_EQ(screen.At(24, 1).background, 5);
  EXPECT_EQ(screen.RowText(25), Line('Y'));
}

INSTANTIATE_TEST_SUITE_P(Cases, ScrollRules,
                         ::testing::Values(ScrollCase{"FromWindowFoot", 24},
                                           ScrollCase{"FromStatusRow", 25}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ScreenModel, EndLineAboveWindowFootDoesNotScroll) {
  ScreenModel screen;
  FillRows(screen);
  // Row 23 is the last row from which a line end only moves the cursor; from row 24 the same call
  // scrolls.
  screen.MoveCursor(23, 40);
  screen.EndLine();
  EXPECT_EQ(screen.CursorRow(), 24);
  EXPECT_EQ(screen.CursorColumn(), 1);
  EXPECT_EQ(screen.RowText(1), Line('A'));
  EXPECT_EQ(screen.RowText(24), Line('X'));
}

TEST(ScreenModel, WrapOnWindowFootScrolls) {
  ScreenModel screen;
  FillRows(screen);
  screen.MoveCursor(24, 79);
  // Three characters from column 79 would need column 81, so the print first ends the line on row
  // 24, which scrolls the window. The text then lands on the new blank row, as the space after
  // "xyz" shows.
  screen.Print("xyz");
  EXPECT_EQ(screen.RowText(23), Line('X'));
  EXPECT_EQ(screen.RowText(24).substr(0, 4), "xyz ");
  EXPECT_EQ(screen.RowText(25), Line('Y'));
}

TEST(ScreenModel, PagesAreWrittenDisplayedAndCopiedApart) {
  ScreenModel screen;
  // The first argument is the page written to, the second the page displayed.
  screen.SelectPages(1, 0);
  screen.MoveCursor(5, 1);
  screen.Print("hidden");
  EXPECT_EQ(screen.At(0, 5, 1).character, ' ');
  EXPECT_EQ(screen.At(1, 5, 1).character, 'h');
  // Displayed() is a flat array counted from zero, row after row, so row 5, column 1 is at index 4
  // * 80 = 320.
  EXPECT_EQ(screen.Displayed()[4 * kScreenColumns].character, ' ');

  // The copy goes from the first page to the second. Page 0 is on display, so the text shows at
  // once without a page switch.
  screen.CopyPage(1, 0);
  EXPECT_EQ(screen.At(0, 5, 1).character, 'h');
  EXPECT_EQ(screen.Displayed()[4 * kScreenColumns].character, 'h');

  // Now the roles are swapped: Clear wipes the written page 0, while the displayed page 1 keeps
  // its text.
  screen.SelectPages(0, 1);
  screen.Clear();
  EXPECT_EQ(screen.At(0, 5, 1).character, ' ');
  EXPECT_EQ(screen.At(1, 5, 1).character, 'h');
  EXPECT_EQ(screen.Displayed()[4 * kScreenColumns].character, 'h');
}

TEST(ScreenModel, ReadBackOutsideTheScreenIsBlank) {
  ScreenModel screen;
  FillRows(screen);
  // Column 81 must not run on into row 2, which holds 'B' here. The cursor can rest in that
  // column, so a read at the cursor has to be harmless.
  EXPECT_EQ(screen.At(1, 81), Cell{});
  EXPECT_EQ(screen.At(26, 1), Cell{});
}

TEST(ScreenModel, GenerationCountsEveryChange) {
  ScreenModel screen;
  auto last = screen.Generation();
  // Each call compares with the count seen by the call before and then moves the mark, so a check
  // covers just the step above it. Only growth is required, not a fixed increment.
  const auto changed = [&] {
    const bool grew = screen.Generation() > last;
    last = screen.Generation();
    return grew;
  };
  screen.Print("a");
  EXPECT_TRUE(changed());
  screen.MoveCursor(3, 3);
  EXPECT_TRUE(changed());
  // Cursor visibility and shape alter no cell, yet they must raise the count too.
  screen.ShowCursor(false);
  EXPECT_TRUE(changed());
  screen.SetCursorShape(0, 7);
  EXPECT_TRUE(changed());
  screen.EndLine();
  EXPECT_TRUE(changed());
  screen.CopyPage(0, 1);
  EXPECT_TRUE(changed());
  screen.SelectPages(1, 1);
  EXPECT_TRUE(changed());
  screen.Clear();
  EXPECT_TRUE(changed());
}

}  // namespace
}  // namespace taviron::platform
