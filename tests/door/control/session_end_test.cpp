// The final screens and the error screens, on the local model and as the
// bytes a remote caller receives.
#include "door/control/session_end.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "tests/support/session_fixtures.h"

namespace taviron::control {
namespace {

// Runs the screens that end a session against a fake machine and compares what the local screen
// holds with the bytes that went down the line. The tests start from a fixture whose screen
// already carries old text, so a missing clear shows up when the rows are read back. The error
// screens finish by throwing SessionEnded, and their checks come after the catch, while
// DrawFinalScreen returns unless the clock runs out. Hooks and clock values have to be set before
// the call.
struct ScreenFixture : fixtures::SessionFixture {
  explicit ScreenFixture(bool remote) : SessionFixture(remote) {
    // Something on the screen beforehand, to see that it is cleared.
    m.screen.MoveCursor(20, 1);
    // Row 20 lies below row 12, the last row these screens write, so new text cannot hide the old
    // text and only a real clear removes it.
    m.screen.Print("old text");
  }
};

// The rows of the written page, trailing blanks dropped.
std::vector<std::string> Rows(const platform::ScreenModel& screen, int count) {
  std::vector<std::string> rows;
  for (int row = 1; row <= count; ++row) {
    std::string text = screen.RowText(row);
    // On a blank row find_last_not_of returns npos, and npos + 1 wraps to 0, so the whole row is
    // erased and an empty string is left. For "ab   " it returns 1 and erasing starts at 2.
    text.erase(text.find_last_not_of(' ') + 1);
    rows.push_back(text);
  }
  return rows;
}

struct StartupScreenCase {
  FailureMode mode;
  std::vector<std::string> lines;
};

// GoogleTest finds this by argument-dependent lookup and names a failing case by its first line.
// front() needs at least one line, so a case must not have an empty list.
void PrintTo(const StartupScreenCase& c, std::ostream* os) {
  *os << c.lines.front();
}

class StartupErrorScreenTest : public ::testing::TestWithParam<StartupScreenCase> {};

TEST_P(StartupErrorScreenTest, PrintsItsLinesLocallyInBrightRed) {
  const auto& c = GetParam();
  ScreenFixture f(true);
  try {
    ShowErrorScreen(f.s, c.mode);
  } catch (const SessionEnded& end) {
    EXPECT_EQ(end.reason, EndReason::AfterError);
  }
  std::vector<std::string> expected = c.lines;
  // Padding to 24 rows makes the comparison cover the blank rows as well, so a leftover at row 20
  // fails the test.
  expected.resize(24, "");
  EXPECT_EQ(Rows(f.m.screen, 24), expected);
  for (std::size_t row = 1; row <= c.lines.size(); ++row) {
    EXPECT_EQ(f.m.screen.At(static_cast<int>(row), 1).foreground, 12);
    EXPECT_EQ(f.m.screen.At(static_cast<int>(row), 1).background, 0);
  }
  EXPECT_EQ(f.m.screen.CursorRow(), static_cast<int>(c.lines.size()) + 1);
  EXPECT_EQ(f.m.screen.CursorColumn(), 1);
  EXPECT_TRUE(f.m.line.sent.empty());
  EXPECT_TRUE(f.m.clock.sleeps.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Modes, StartupErrorScreenTest,
    ::testing::Values(
        StartupScreenCase{FailureMode::ConfigFileError,
                          {"ERROR TAVIRON:   No TAVIRON.CFG was found, or ended because of error",
                           "                 in the file!"}},
        StartupScreenCase{FailureMode::CallerRecordError,
                          {"ERROR TAVIRON:   No EXITINFO.BBS was found, or ended because of error",
                           "                 in the file!"}},
        StartupScreenCase{
            FailureMode::DropFileError,
            {"ERROR TAVIRON:   No DORINFO<node number>.DEF was found or ended because",
             "                 of error in the file. Check the configuration file and",
             "                 correct the error on the Node line!"}},
        StartupScreenCase{
            FailureMode::ModemError,
            {"ERROR TAVIRON:   Can't open the modem. Check DORINFO<nodenumber>.DEF and",
             "                 look for errors. Also check the modem and look if it's",
             "                 connected properly!",
             "                 If you are running the program on a high baud rate, it",
             "                 won't work, so then lower the baud rate and try again!"}}));

// Row and text, with rows 3 and 6 left out because they stay blank. Tests store a text at index
// row - 1, and the remote test also puts the row number in its cursor command.
const std::vector<std::pair<int, std::string>> kGeneralLines = {
    {1, "ERROR TAVIRON:   Unrecognizable Error  was located in  either BBS files,"},
    {2, "                 TAVIRON files, or the BBS files with the TAVIRON files."},
    {4, "          SysOp: Contact  KALVOR  Software  and  inform  us  about  your"},
    {5, "                 problem."},
    {7, "           User: Contact your SysOp  and tell him  about the problem and"},
    {8, "                 make him contact us and informus aboud your problem."},
};
const std::string kReturningAfterError = "Returning to BBS...........................";

TEST(GeneralErrorScreen, LocalModeShowsSixLinesThenTheReturnLine) {
  ScreenFixture f(false);
  std::vector<std::string> duringPause;
  // The hook runs during the pause and copies the screen as it is then, which proves that the
  // return line is drawn only afterwards. It must be in place before the call, since the call ends
  // by throwing.
  f.m.clock.onWait = [&] { duringPause = Rows(f.m.screen, 24); };
  try {
    GeneralErrorScreen(f.s);
  } catch (const SessionEnded& end) {
    EXPECT_EQ(end.reason, EndReason::AfterError);
  }
  std::vector<std::string> expected(24, "");
  for (const auto& [row, text] : kGeneralLines) expected[row - 1] = text;
  EXPECT_EQ(duringPause, expected);
  expected[11] = kReturningAfterError;
  EXPECT_EQ(Rows(f.m.screen, 24), expected);
  EXPECT_EQ(f.m.screen.At(12, 1).foreground, 12);
  EXPECT_EQ(f.m.screen.At(1, 1).foreground, 12);
  EXPECT_EQ(f.m.clock.sleeps, std::vector<double>{1});
  EXPECT_TRUE(f.m.line.sent.empty());
}

TEST(GeneralErrorScreen, StaysWholeWhenTheTimeRunsOutWhileItIsDrawn) {
  // The last minute ends at the first line's clock check, or at the last
  // line's, after the pause.
  for (const bool atTheLastLine : {false, true}) {
    ScreenFixture f(false);
    f.s.clock.minutesAllowed = 1;
    f.s.clock.minutesUsed = 0;
    // With the stamp 11:59 and the clock at 12:00:00 the first check already sees a new minute.
    // With 12:00 and 12:00:59 nothing changes until the pause of 1 second brings 12:01:00, just
    // before the last line.
    f.s.clock.lastMinuteStamp = atTheLastLine ? "12:00" : "11:59";
    f.m.clock.SetTime(12, 0, atTheLastLine ? 59 : 0);
    try {
      GeneralErrorScreen(f.s);
      ADD_FAILURE() << "the session did not end";
    } catch (const SessionEnded& end) {
      EXPECT_EQ(end.reason, EndReason::AfterError) << atTheLastLine;
    }
    // Shows that the minute really was used up, so AfterError is the reason kept in spite of the
    // clock.
    EXPECT_EQ(f.s.clock.MinutesLeft(), 0) << atTheLastLine;
    std::vector<std::string> expected(24, "");
    for (const auto& [row, text] : kGeneralLines) expected[row - 1] = text;
    expected[11] = kReturningAfterError;
    EXPECT_EQ(Rows(f.m.screen, 24), expected) << atTheLastLine;
  }
}

TEST(GeneralErrorScreen, RemoteCallerReceivesTheSameScreen) {
  ScreenFixture f(true);
  EXPECT_THROW(GeneralErrorScreen(f.s), SessionEnded);
  std::string expected = "\x1b[31;40;1m\x1b[2J";
  for (const auto& [row, text] : kGeneralLines) {
    expected += "\x1b[" + std::to_string(row) + ";1H" + text;
  }
  const std::string beforePause = expected;
  expected += "\x1b[12;1H" + kReturningAfterError;
  EXPECT_EQ(f.m.line.sent, expected);
  // Six PrintAt drains, the drain before the pause, and the last PrintAt's.
  ASSERT_EQ(f.m.line.drains.size(), 8u);
  // Each entry is the number of bytes sent when that drain was made. Index 6 is the seventh, so
  // everything but the return line had gone out before the pause.
  EXPECT_EQ(f.m.line.drains[6], beforePause.size());
}

struct FinalCase {
  EndReason reason;
  std::string line;
};

void PrintTo(const FinalCase& c, std::ostream* os) {
  *os << c.line;
}

class DrawFinalScreenTest : public ::testing::TestWithParam<FinalCase> {};

TEST_P(DrawFinalScreenTest, ShowsTheReasonOnBothSidesInBrightGreen) {
  ScreenFixture f(true);
  DrawFinalScreen(f.s, GetParam().reason);
  const std::string returning = "Returning to BBS..............................";
  EXPECT_EQ(f.m.line.sent,
            "\x1b[32;40;1m\x1b[2J\x1b[1;1H" + GetParam().line + "\x1b[2;1H" + returning);
  std::vector<std::string> expected(24, "");
  expected[0] = GetParam().line;
  expected[1] = returning;
  EXPECT_EQ(Rows(f.m.screen, 24), expected);
  EXPECT_EQ(f.m.screen.At(1, 1).foreground, 10);
  EXPECT_EQ(f.m.screen.At(2, 1).foreground, 10);
}

INSTANTIATE_TEST_SUITE_P(
    Reasons, DrawFinalScreenTest,
    ::testing::Values(FinalCase{EndReason::NormalEnd, "Session Ended successfully!"},
                      FinalCase{EndReason::SysopHangUp, "Terminated by SysOp!"},
                      FinalCase{EndReason::TimeLimit, "Time limit exceeded!"}));

TEST(DrawFinalScreen, AfterErrorLeavesTheScreenAsItIs) {
  ScreenFixture f(true);
  // Copied by value so that it keeps the state before the call. The comparison takes in row 25
  // too, which the other tests leave out.
  const platform::ScreenModel before = f.m.screen;
  DrawFinalScreen(f.s, EndReason::AfterError);
  EXPECT_EQ(Rows(f.m.screen, 25), Rows(before, 25));
  EXPECT_TRUE(f.m.line.sent.empty());
}

TEST(DrawFinalScreen, TimeRunningOutWhilePrintingEndsTheSessionAgain) {
  ScreenFixture f(false);
  f.s.clock.lastMinuteStamp = "11:59";
  // One more minute takes the count from 59 to 60, which has to reach the allowance set by the
  // fixture for the session to end here.
  f.s.clock.minutesUsed = 59;
  try {
    DrawFinalScreen(f.s, EndReason::NormalEnd);
    FAIL() << "the clock did not end the session";
  } catch (const SessionEnded& end) {
    EXPECT_EQ(end.reason, EndReason::TimeLimit);
  }
}

}  // namespace
}  // namespace taviron::control
