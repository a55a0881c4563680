// The bytes the caller receives from the output primitives, the local copy,
// their order, and local mode sending nothing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/dual_console/console.h"
#include "tests/support/console_fixtures.h"

namespace taviron::dual_console {
namespace {

using fixtures::ConsoleFixture;

// Calls the output functions against a fake line, screen and clock, and checks the bytes the
// caller gets, the cells and cursor of the local screen, and when the line is drained. PrintAt
// runs through a table in which an entry holds one call with its expected bytes and final cursor,
// while the other functions have tests of their own. Benches built with false are in local mode,
// where the line must stay untouched. The last two tests cover how long AwaitInput may wait, and
// when it must not wait.
struct PrintAtCase {
  const char* name;
  int row, column;
  std::string text;
  LineEnding ending;
  std::string bytes;  // sent to the caller
  int cursorRow, cursorColumn;
};

class PrintAtBytes : public ::testing::TestWithParam<PrintAtCase> {};

TEST_P(PrintAtBytes, SendsPositionTextAndLineEnd) {
  const PrintAtCase& c = GetParam();
  ConsoleFixture bench;
  bench.StartClock();
  bench.m.screen.MoveCursor(7, 33);  // where unpositioned text goes

  PrintAt(bench.s, c.row, c.column, c.text, c.ending);

  EXPECT_EQ(bench.Sent(), c.bytes);
  // One drain, made after the last byte, so the line end is covered by it as well.
  EXPECT_EQ(bench.m.line.drains, std::vector<std::size_t>{c.bytes.size()});
  // A row of 0 or below means no positioning, and the column is then ignored: those cases pass
  // column 5, yet the z lands in column 33 and leaves the cursor in 34.
  const int textRow = c.row > 0 ? c.row : 7;
  const int textColumn = c.row > 0 ? c.column : 33;
  EXPECT_EQ(bench.Cells(textRow, textColumn, static_cast<int>(c.text.size())), c.text);
  EXPECT_EQ(bench.m.screen.CursorRow(), c.cursorRow);
  EXPECT_EQ(bench.m.screen.CursorColumn(), c.cursorColumn);
}

// A line end goes out as CR LF CR. On row 24 it leaves the local cursor on row 24, column 1,
// instead of moving down to the status row. The values 0 and 1 cast to LineEnding behave like
// kSameLine. In "BytesUnchanged" the tab and the code 1 fill one cell each, so three bytes move
// the cursor from column 1 to 4.
INSTANTIATE_TEST_SUITE_P(
    Cases, PrintAtBytes,
    ::testing::Values(
        PrintAtCase{"PositionedLine", 3, 10, "abc", kNewLine, "\x1B[3;10Habc\r\n\r", 4, 1},
        PrintAtCase{"UnpositionedOneCharacter", 0, 5, "z", kSameLine, "z", 7, 34},
        PrintAtCase{"NegativeRowPositionsNothing", -1, 5, "z", kSameLine, "z", 7, 34},
        PrintAtCase{"ZeroDoesNotEndTheLine", 2, 50, "text", static_cast<LineEnding>(0),
                    "\x1B[2;50Htext", 2, 54},
        PrintAtCase{"OneDoesNotEndTheLine", 2, 50, "text", static_cast<LineEnding>(1),
                    "\x1B[2;50Htext", 2, 54},
        PrintAtCase{"EmptyLineEnd", 0, 0, "", kNewLine, "\r\n\r", 8, 1},
        PrintAtCase{"PositionedEmptyLineEnd", 24, 1, "", kNewLine, "\x1B[24;1H\r\n\r", 24, 1},
        PrintAtCase{"BytesUnchanged", 1, 1, "\xB3\t\x01", kSameLine, "\x1B[1;1H\xB3\t\x01", 1, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetColour, SetsLocalColoursAndSendsRenditionOnly) {
  ConsoleFixture bench;
  SetColour(bench.s, {14, 0, "33;40;1"});
  SetColour(bench.s, {28, 1, "5;31;44"});  // blinking 12, need not match
  EXPECT_EQ(bench.Sent(), "\x1B[33;40;1m\x1B[5;31;44m");
  EXPECT_TRUE(bench.m.line.drains.empty());
  EXPECT_EQ(bench.m.screen.Foreground(), 28);
  EXPECT_EQ(bench.m.screen.Background(), 1);
  // The count stands at -1 until a first check raises it to 0.
  EXPECT_EQ(bench.s.clock.minutesUsed, -1);  // no clock check
}

// Send reaches the caller alone and PrintLocal the screen alone. So the \x07 leaves no cell
// between "two" and "three", and "three" is absent from the bytes sent.
TEST(DirectOutput, ShowBothSendPrintLocalAndClear) {
  ConsoleFixture bench;
  bench.m.screen.MoveCursor(5, 1);
  ShowBoth(bench.s, "one", true);
  ShowBoth(bench.s, "two", false);
  Send(bench.s, "\x07");
  PrintLocal(bench.s, "three", true);
  EXPECT_EQ(bench.Sent(), "one\r\n\rtwo\x07");
  EXPECT_EQ(bench.Cells(5, 1, 3), "one");
  EXPECT_EQ(bench.Cells(6, 1, 8), "twothree");
  EXPECT_EQ(bench.m.screen.CursorRow(), 7);
  EXPECT_TRUE(bench.m.line.drains.empty());
  EXPECT_EQ(bench.s.clock.minutesUsed, -1);

  ClearBoth(bench.s);
  EXPECT_EQ(bench.Sent(), "one\r\n\rtwo\x07\x1B[2J");
  EXPECT_EQ(bench.Cells(5, 1, 3), "   ");
}

TEST(DrainOutput, WaitsForTheLineInRemoteModeOnly) {
  ConsoleFixture remote;
  DrainOutput(remote.s);
  EXPECT_EQ(remote.m.line.drains.size(), 1u);
  ConsoleFixture local(false);
  DrainOutput(local.s);
  EXPECT_TRUE(local.m.line.drains.empty());
}

TEST(LocalMode, NothingIsSentDrainedOrRead) {
  ConsoleFixture bench(false);
  bench.StartClock();
  bench.m.line.incoming = {'x'};
  SetColour(bench.s, {14, 0, "33;40;1"});
  PrintAt(bench.s, 3, 10, "abc", kNewLine);
  ShowBoth(bench.s, "def", true);
  Send(bench.s, "ghi");
  ClearBoth(bench.s);
  bench.m.keyboard.keys = {"k"};
  // PollKey returns the local key and leaves the x waiting on the line.
  EXPECT_EQ(PollKey(bench.s), "k");

  EXPECT_EQ(bench.Sent(), "");
  EXPECT_TRUE(bench.m.line.drains.empty());
  EXPECT_EQ(bench.m.line.incoming.size(), 1u);
  EXPECT_EQ(bench.m.clock.waitTimeouts.size(), 0u);
}

// The reverse of the echo in EditLine, which shows a character locally before sending it.
TEST(OutputOrder, CallersCopyGoesFirst) {
  fixtures::SpiedFixture bench;
  PrintAt(bench.s, 3, 1, "abc", kNewLine);
  ShowBoth(bench.s, "def", true);
  ShowBoth(bench.s, "ghi", false);
  EXPECT_TRUE(bench.SentBeforeShown("abc"));
  EXPECT_TRUE(bench.SentBeforeShown("def"));
  EXPECT_TRUE(bench.SentBeforeShown("ghi"));
  EXPECT_EQ(bench.line.sent, "\x1B[3;1Habc\r\n\rdef\r\n\rghi");
  // "abc" and "def" each ended their line, so "ghi" stands two rows below row 3.
  EXPECT_EQ(bench.m.screen.RowText(5).substr(0, 3), "ghi");
}

TEST(AwaitInput, WaitsUntilTheNextMinuteAtMost) {
  struct Case {
    int seconds;
    // The rest of the current minute in milliseconds: at second 30 it is (60 - 30) * 1000 = 30000.
    // A longer wait could sleep through a change of minute.
    int timeoutMs;
  } const cases[] = {{0, 60000}, {1, 59000}, {30, 30000}, {59, 1000}};
  for (const Case& c : cases) {
    ConsoleFixture bench;
    bench.m.clock.SetTime(12, 0, c.seconds);
    bench.StartClock();
    bench.m.clock.Then({.keys = {"a"}});
    AwaitInput(bench.s);
    EXPECT_EQ(bench.m.clock.waitTimeouts, std::vector<int>{c.timeoutMs}) << c.seconds;
    // The key is still queued: AwaitInput waits for input but does not read it.
    EXPECT_EQ(bench.m.keyboard.keys.size(), 1u);
  }
}

TEST(AwaitInput, DoesNotWaitRightAfterAChangeOfMinute) {
  ConsoleFixture bench;
  bench.m.clock.SetTime(12, 0, 59);
  bench.StartClock();
  // The pass's own check saw the new minute: one more pass first.
  bench.s.clock.minuteChanged = true;
  AwaitInput(bench.s);
  // The minute turned after the pass's check: that check must see it first.
  bench.s.clock.minuteChanged = false;
  // The last check saw 12:00 and the clock now reads 12:01. A wait begun here could hold back the
  // counting of that minute for up to 60 seconds.
  bench.m.clock.SetTime(12, 1, 0);
  AwaitInput(bench.s);
  EXPECT_TRUE(bench.m.clock.waitTimeouts.empty());
}

}  // namespace
}  // namespace taviron::dual_console
