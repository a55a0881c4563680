// The progress box as an 80x25 terminal shows it: inside rows 19 to 24,
// nothing scrolled, row 25 and the cursor left as the door had them, and
// nothing of it left after it is cleared.
#include "programs/bimodem/progress_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/e2e/vterm_screen.h"

namespace taviron::bimodem {
namespace {

using e2e::VtermScreen;

// The text is 66 characters long and the padding makes it 80, a full row, so it can be compared
// with all of row 25.
const std::string kStatusLine =
    " <F1 = Toggle Status Border> <Alt-H = Hang-up User, Return to BBS>" + std::string(14, ' ');

// A door's screen: a top row, text down to row 24, the status line on row 25
// and the cursor in the middle of row 10.
void DoorScreen(VtermScreen& screen) {
  // Every row is placed by an absolute position and no line feed is sent, so filling the screen
  // does not scroll it.
  screen.Feed("\x1b[2J\x1b[1;1HTOP ROW");
  for (int row = 2; row <= 24; ++row) {
    screen.Feed("\x1b[" + std::to_string(row) + ";1Hdoor text of row " + std::to_string(row));
  }
  screen.Feed("\x1b[25;1H" + kStatusLine);
  // The tests later print an "@" and look for it at this spot, to see that the cursor came back.
  screen.Feed("\x1b[10;40H");
}

TEST(ProgressView, DrawsInsideItsRowsAndPutsTheCursorBack) {
  struct Case {
    const char* name;
    ProgressState state;
    bool utf8;
    std::vector<std::string> shown;
  };
  // In the first case 50,000 bytes are left at 25,000 a second, hence 00:02, and the rate shows
  // that a KB here is 1000 bytes. The other cases leave fields at their defaults, so their text
  // has to do without a count, a size or a name.
  const std::vector<Case> cases = {
      {"a file half sent",
       {.heading = "Sending",
        .index = 2,
        .count = 3,
        .name = "C:\\FILES\\COMM\\QMTERM24.ZIP",
        .done = 50000,
        .size = 100000,
        .rate = 25000},
       true,
       {"Sending file 2 of 3: C:\\FILES\\COMM\\QMTERM24.ZIP",
        "50,000 of 100,000 bytes   25.0 KB/s   00:02 left", " 50%"}},
      {"plain ASCII, nothing known yet",
       {.heading = "Waiting for the caller's uploads"},
       false,
       {"Waiting for the caller's uploads", "BIMODEM"}},
      {"a name longer than the box",
       {.heading = "Receiving", .index = 1, .name = std::string(200, 'N'), .size = 0},
       false,
       {"Receiving file 1: NNNN"}},
      {"a message",
       {.heading = "Sending", .message = "nobody answered"},
       true,
       {"nobody answered"}},
  };
  for (const Case& c : cases) {
    // The terminal reads UTF-8 in every case; plain ASCII is valid UTF-8, so the same screen can
    // show both kinds of drawing.
    VtermScreen screen(VtermScreen::Encoding::Utf8);
    DoorScreen(screen);
    const std::string drawn = DrawProgress(c.state, c.utf8);
    EXPECT_EQ(drawn.find('\n'), std::string::npos) << c.name << ": a line feed could scroll";
    screen.Feed(drawn);
    screen.Feed("@");  // lands where the cursor is
    EXPECT_EQ(screen.Text(10, 40, 1), "@") << c.name << "\n" << screen.Dump();
    EXPECT_EQ(screen.Row(1).substr(0, 7), "TOP ROW") << c.name;
    // The three blanks after the text show that the box did not spill into the row above it.
    EXPECT_EQ(screen.Row(18).substr(0, 22), "door text of row 18   ") << c.name;
    EXPECT_EQ(screen.Text(25, 1, 80), kStatusLine) << c.name;
    for (const std::string& text : c.shown) {
      const auto found = screen.Find(text);
      // Stops the test when the text is missing, since found is dereferenced next.
      ASSERT_TRUE(found) << c.name << ": " << text << "\n" << screen.Dump();
      EXPECT_GE(found->row, kProgressTop) << c.name;
      EXPECT_LE(found->row, kProgressBottom) << c.name;
    }
    // Columns 1 and 80 stay the door's: nothing reaches the end of a row.
    for (int row = kProgressTop; row <= kProgressBottom; ++row) {
      EXPECT_EQ(screen.Text(row, 80, 1), " ") << c.name << " row " << row;
    }
  }
}

// The bar has 64 cells and the size is 100, so 25 done fills 25 * 64 / 100 = 16 of them. 150 done
// is more than the size and must stop at 64, not run past the bar.
TEST(ProgressView, TheBarFillsWithTheShareDone) {
  for (const auto& [done, filled] :
       std::vector<std::pair<std::uint64_t, int>>{{0, 0}, {25, 16}, {100, 64}, {150, 64}}) {
    VtermScreen screen(VtermScreen::Encoding::Utf8);
    DoorScreen(screen);
    screen.Feed(DrawProgress(
        {.heading = "Sending", .index = 1, .count = 1, .name = "A", .done = done, .size = 100},
        true));
    // The door's own text has no bracket, so the one found was drawn by the box.
    const auto bar = screen.Find("[");
    ASSERT_TRUE(bar) << screen.Dump();
    std::string cells = screen.Text(bar->row, bar->column + 1, 64);
    int full = 0;
    // The full block takes three bytes in UTF-8, so a step of 3 goes just past the one counted.
    for (std::size_t at = 0; (at = cells.find("\u2588", at)) != std::string::npos; at += 3) ++full;
    EXPECT_EQ(full, filled) << done;
  }
}

TEST(ProgressView, ClearingLeavesTheRowsBlank) {
  VtermScreen screen(VtermScreen::Encoding::Utf8);
  DoorScreen(screen);
  screen.Feed(DrawProgress({.heading = "Sending", .index = 1, .count = 1, .name = "A"}, true));
  screen.Feed(ClearProgress());
  screen.Feed("@");
  EXPECT_EQ(screen.Text(10, 40, 1), "@");
  for (int row = kProgressTop; row <= kProgressBottom; ++row) {
    // The door's text in these rows is not brought back: blank rows are what clearing promises.
    EXPECT_EQ(screen.Row(row), std::string(80, ' ')) << row;
  }
  EXPECT_EQ(screen.Text(25, 1, 80), kStatusLine);
}

}  // namespace
}  // namespace taviron::bimodem
