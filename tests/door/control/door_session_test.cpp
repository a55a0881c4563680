// Whole sessions from start-up to the end, through the fake machine: every
// way a session ends, with what each side shows and what is closed.
#include <gtest/gtest.h>

#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "door/control/door_runner.h"
#include "door/dual_console/console.h"
#include "tests/door/control/menu_bytes.h"
#include "tests/support/bbs_fixtures.h"
#include "tests/support/menu_fixtures.h"

namespace taviron::control {
namespace {

using fixtures::Bbs;

// The end screen and the error screen close with the same words and differ only in the number of
// dots. The error text is a prefix of this one, so a search for kErrorReturning also matches a
// normal ending.
const std::string kEndReturning = "Returning to BBS..............................";
const std::string kErrorReturning = "Returning to BBS...........................";
// Precedes the first menu in a remote session. Colour parameters apply from left to right, so the
// final 0 resets the colours set before it. The tests compare the bytes, so the order counts.
const std::string kGreeting = "\x1b[33;40;0m\r";

// Trailing blanks are cut so that a row compares with plain text. On a blank row find_last_not_of
// gives npos, npos + 1 wraps to 0, and the erase leaves an empty string.
std::string RowOf(const fake::FakeMachine& m, int row) {
  std::string text = m.screen.RowText(row);
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Swaps just the drop file, so a local session differs from the default remote one in nothing
// else.
Bbs LocalBbs() {
  Bbs bbs;
  bbs.drop = fixtures::LocalDropFile();
  return bbs;
}

TEST(DoorSession, RemoteCallerChoosesSevenAndReturnsToTheBbs) {
  fake::FakeMachine m;
  fixtures::PutBbs(m);
  m.clock.Script({{.line = "7"}});
  RunDoor(m.platform, {.menu = fixtures::DoorMenu()});

  // Comparing the whole vector also proves that the port was opened exactly once.
  EXPECT_EQ(m.line.openRequests, std::vector<std::string>{"COM1:2400,N,8,1,rs,ds,RB5000"});
  // An exact match of the whole stream: one greeting, one menu, one end screen, and nothing after
  // the returning line.
  EXPECT_EQ(m.line.sent, kGreeting + expected::MenuBytes() +
                             "\x1b[32;40;1m\x1b[2J\x1b[1;1HSession Ended successfully!"
                             "\x1b[2;1H" +
                             kEndReturning);
  EXPECT_EQ(RowOf(m, 1), "Session Ended successfully!");
  EXPECT_EQ(RowOf(m, 2), kEndReturning);
  EXPECT_EQ(RowOf(m, 3), "");
  // Bright green: the screen's colour 2 plus 8 for bright, matching the 32 and 1 in the sequence
  // sent to the caller.
  EXPECT_EQ(m.screen.At(1, 1).foreground, 10);
  EXPECT_TRUE(m.line.closed);
  EXPECT_EQ(m.files.closeAllCalls, 1);
}

TEST(DoorSession, LocalSessionNeverTouchesTheLine) {
  fake::FakeMachine m;
  fixtures::PutBbs(m, LocalBbs());
  // In a script step, keys is input from the local keyboard and line is input from the caller.
  m.clock.Script({{.keys = {"7"}}});
  RunDoor(m.platform, {.menu = fixtures::DoorMenu()});
  EXPECT_TRUE(m.line.openRequests.empty());
  EXPECT_TRUE(m.line.sent.empty());
  EXPECT_FALSE(m.line.closed);
  // The one pause is the two-second local-mode notice of the menu, so the end screen adds none of
  // its own.
  EXPECT_EQ(m.clock.sleeps, std::vector<double>{2});
  EXPECT_EQ(RowOf(m, 1), "Session Ended successfully!");
  EXPECT_EQ(m.files.closeAllCalls, 1);
}

TEST(DoorSession, SysopHangsUpWithAltH) {
  fake::FakeMachine m;
  fixtures::PutBbs(m);
  m.clock.Script({{.keys = {fake::kAltH}}});
  RunDoor(m.platform, {.menu = fixtures::DoorMenu()});
  EXPECT_EQ(RowOf(m, 1), "Terminated by SysOp!");
  EXPECT_EQ(RowOf(m, 2), kEndReturning);
  EXPECT_TRUE(m.line.closed);
}

TEST(DoorSession, CallerTimeRunsOutInTheMenu) {
  fake::FakeMachine m;
  Bbs bbs;
  bbs.drop.minutes = "6";
  fixtures::PutBbs(m, bbs);
  // From 12:00:30 each step of 60 seconds crosses exactly one minute boundary.
  m.clock.SetTime(12, 0, 30);
  std::vector<fake::InputStep> steps;
  // The first check finds 0 minutes used and 6 left. The first step leaves 5 and the fourth leaves
  // 2, which bring the two warnings, and the sixth leaves 0 and ends the session.
  for (int minute = 0; minute < 6; ++minute) steps.push_back({.advanceSeconds = 60});
  m.clock.Script(steps);
  RunDoor(m.platform, {.menu = fixtures::DoorMenu()});
  EXPECT_EQ(RowOf(m, 1), "Time limit exceeded!");
  EXPECT_EQ(RowOf(m, 2), kEndReturning);
  // The warnings reached the caller on the way.
  EXPECT_NE(m.line.sent.find("\x1b[2;50HWARNING! Only 5 minutes left!"), std::string::npos);
  EXPECT_NE(m.line.sent.find("\x1b[2;50HWARNING! Only 2 minutes left!"), std::string::npos);
  EXPECT_TRUE(m.line.closed);
}

TEST(DoorSession, NoMinutesAllowedEndsAtTheFirstClockCheck) {
  // MinutesUsed starts at -1, so the first check brings it to 0 and finds
  // no minutes left.
  fake::FakeMachine m;
  Bbs bbs = LocalBbs();
  bbs.drop.minutes = "0";
  fixtures::PutBbs(m, bbs);
  // No input is scripted, so a door that went on waiting for a key would throw ScriptExhausted out
  // of RunDoor and fail the test.
  RunDoor(m.platform, {.menu = fixtures::DoorMenu()});
  EXPECT_EQ(RowOf(m, 1), "Time limit exceeded!");
}

TEST(DoorSession, TimeRunningOutDuringTheEndScreenShowsTheTimeLimit) {
  fake::FakeMachine m;
  fixtures::PutBbs(m);
  // An item that uses up all but this minute and leaves as the minute turns.
  const auto operation = [&m](Session& s) {
    // Leaves exactly one minute, and the 60 seconds added next use it up. EndSession therefore
    // starts as a normal ending and meets the time limit while its screen is being drawn.
    s.clock.minutesAllowed = static_cast<std::int16_t>(s.clock.minutesUsed + 1);
    m.clock.secondsOfDay += 60;
    EndSession(s, EndReason::NormalEnd);
  };
  const MenuItems items = fixtures::DoorMenu({{'4', operation}});
  m.clock.Script({{.line = "4"}});
  RunDoor(m.platform, {.menu = items});
  EXPECT_EQ(RowOf(m, 1), "Time limit exceeded!");
  EXPECT_EQ(RowOf(m, 2), kEndReturning);
  // The first end screen stops after its top line, and the second clears it and starts again. The
  // returning line appears once, under the time limit.
  const std::string tail =
      "\x1b[32;40;1m\x1b[2J\x1b[1;1HSession Ended successfully!"
      "\x1b[32;40;1m\x1b[2J\x1b[1;1HTime limit exceeded!\x1b[2;1H" +
      kEndReturning;
  EXPECT_EQ(m.line.sent.substr(m.line.sent.size() - tail.size()), tail);
}

// The test does not set up the BBS itself, so each spoil function must do it. A change to Bbs
// takes effect when made before PutBbs. A change made after it has to be written to its own file.
struct StartupFailureCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture anything and work through
  // their two arguments.
  void (*spoil)(fake::FakeMachine&, Bbs&);
  std::string firstLine;
  // Rows the error screen fills. The test wants text on this row and a blank one right below it,
  // so both a missing and an extra line are noticed.
  std::size_t lineCount;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const StartupFailureCase& c, std::ostream* os) {
  *os << c.name;
}

class StartupFailureTest : public ::testing::TestWithParam<StartupFailureCase> {};

TEST_P(StartupFailureTest, ShowsItsErrorScreenAndEndsQuietly) {
  const auto& c = GetParam();
  fake::FakeMachine m;
  Bbs bbs;
  c.spoil(m, bbs);
  RunDoor(m.platform, {.menu = fixtures::DoorMenu()});
  EXPECT_EQ(RowOf(m, 1), c.firstLine);
  EXPECT_NE(RowOf(m, static_cast<int>(c.lineCount)), "");
  EXPECT_EQ(RowOf(m, static_cast<int>(c.lineCount) + 1), "");
  // Bright red, 4 plus 8, where the normal end screen has bright green.
  EXPECT_EQ(m.screen.At(1, 1).foreground, 12);
  EXPECT_TRUE(m.line.sent.empty());
  // False even when the port refuses to open: a line that was never opened must not be closed.
  EXPECT_FALSE(m.line.closed);
  EXPECT_EQ(m.files.closeAllCalls, 1);
  // The start-up error screens do not pause, unlike the error screen of a session already in the
  // menu.
  EXPECT_TRUE(m.clock.sleeps.empty());
}

// This and the next three constants hold only row 1 of their screens. The messages run on over the
// following rows, which lineCount covers.
const std::string kConfigLine =
    "ERROR TAVIRON:   No TAVIRON.CFG was found, or ended because of error";
const std::string kCallerLine =
    "ERROR TAVIRON:   No EXITINFO.BBS was found, or ended because of error";
const std::string kDropLine =
    "ERROR TAVIRON:   No DORINFO<node number>.DEF was found or ended because";
const std::string kModemLine =
    "ERROR TAVIRON:   Can't open the modem. Check DORINFO<nodenumber>.DEF and";

// The cases follow the order of start-up: configuration, caller record, drop file, modem. Each one
// leaves the earlier stages sound, so the screen shown tells which stage stopped the door.
const StartupFailureCase kStartupFailures[] = {
    {"NoConfig",
     [](fake::FakeMachine& m, Bbs& b) {
       fixtures::PutBbs(m, b);
       m.files.Remove(fixtures::kConfigPath);
     },
     kConfigLine, 2},
    {"EightConfigValues",
     [](fake::FakeMachine& m, Bbs& b) {
       fixtures::PutBbs(m, b);
       auto lines = fixtures::ConfigLines(b.config);
       // A configuration holds nine values, so dropping the last leaves eight.
       lines.pop_back();
       m.files.Put(fixtures::kConfigPath, fixtures::DosText(lines));
     },
     kConfigLine, 2},
    {"UnknownSystemDir",
     [](fake::FakeMachine& m, Bbs& b) {
       fixtures::PutBbs(m, b);
       // Changed after PutBbs and written on its own, so the other files stay where they were and
       // the configuration points away from them.
       b.config.systemDir = "C:\\NOWHERE";
       fixtures::PutConfig(m, b.config);
     },
     kCallerLine, 2},
    {"NameTooLong",
     [](fake::FakeMachine& m, Bbs& b) {
       fixtures::PutBbs(m, b);
       std::string image = fixtures::ExitInfoBytes(b.caller);
       // One more than the 35 characters the name field can hold.
       image[fixtures::exitinfo::kNameLength] = 36;
       m.files.Put(fixtures::kExitInfoPath, image);
     },
     kCallerLine, 2},
    {"ShortCallerRecord",
     [](fake::FakeMachine& m, Bbs& b) {
       // Two bytes short of the 453 that a caller record needs.
       b.caller.length = 451;
       fixtures::PutBbs(m, b);
     },
     kCallerLine, 2},
    {"ElevenLineDropFile",
     [](fake::FakeMachine& m, Bbs& b) {
       // One short of the 12 lines that a drop file needs.
       b.drop.lineCount = 11;
       fixtures::PutBbs(m, b);
     },
     kDropLine, 3},
    {"NoBaudInTheDropFile",
     [](fake::FakeMachine& m, Bbs& b) {
       b.drop.speedLine = "2400,N,8,1";
       fixtures::PutBbs(m, b);
     },
     kDropLine, 3},
    {"DropFileOfAnotherNode",
     [](fake::FakeMachine& m, Bbs& b) {
       fixtures::PutBbs(m, b);
       // PutBbs names the drop file after the node, so setting the number earlier would have
       // created a matching DORINFO2.DEF. Set here, it leaves only the file of the first node.
       b.config.nodeNumber = "2";
       fixtures::PutConfig(m, b.config);
     },
     kDropLine, 3},
    {"Speed38400",
     [](fake::FakeMachine& m, Bbs& b) {
       // The line is well formed and passes the drop file stage. The speed itself is what the
       // modem stage refuses.
       b.drop.speedLine = "38400 BAUD,N,8,1";
       fixtures::PutBbs(m, b);
     },
     kModemLine, 5},
    {"PortCom3",
     [](fake::FakeMachine& m, Bbs& b) {
       b.drop.port = "COM3";
       fixtures::PutBbs(m, b);
     },
     kModemLine, 5},
    {"PortThatWillNotOpen",
     [](fake::FakeMachine& m, Bbs& b) {
       fixtures::PutBbs(m, b);
       m.line.failOpen = true;
     },
     kModemLine, 5},
};

// The names become part of the test names, so they must be unique and made of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(Cases, StartupFailureTest, ::testing::ValuesIn(kStartupFailures),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(DoorSession, NodeNumberWithALeadingBlankFindsItsDropFile) {
  fake::FakeMachine m;
  Bbs bbs = LocalBbs();
  bbs.config.nodeNumber = " 2";
  fixtures::PutBbs(m, bbs);
  // Checks the fixture first: if the file were missing here, the failure below would look like the
  // door's.
  ASSERT_TRUE(m.files.Exists("C:\\BBS\\DORINFO2.DEF"));
  m.clock.Script({{.keys = {"7"}}});
  RunDoor(m.platform, {.menu = fixtures::DoorMenu()});
  EXPECT_EQ(RowOf(m, 1), "Session Ended successfully!");
}

TEST(DoorSession, CallerWithoutAnsiIsRefusedAndNothingElseIsShown) {
  fake::FakeMachine m;
  Bbs bbs;
  // 247 is 255 - 8: every bit is set except the one of value 8. The refusal therefore hangs on
  // that bit alone, whatever the others say.
  bbs.caller.attributes = 247;
  fixtures::PutBbs(m, bbs);
  RunDoor(m.platform, {.menu = fixtures::DoorMenu()});
  EXPECT_EQ(m.line.sent.substr(0, 10), "\fSorry, th");
  EXPECT_NE(m.line.sent.find("this program either...wait, returning to BBS...\r\n\r"),
            std::string::npos);
  // No escape sequence at all may reach this caller, which also means that the usual greeting is
  // not sent.
  EXPECT_EQ(m.line.sent.find("\x1b["), std::string::npos);
  EXPECT_EQ(m.clock.sleeps, std::vector<double>{10});
  EXPECT_EQ(RowOf(m, 1), "");
  EXPECT_TRUE(m.line.closed);
  EXPECT_EQ(m.files.closeAllCalls, 1);
}

TEST(DoorSession, LocalSessionWithoutAnsiGoesToTheMenu) {
  fake::FakeMachine m;
  Bbs bbs = LocalBbs();
  // With no bit set a remote caller would be refused. The ANSI check does not apply to a local
  // session.
  bbs.caller.attributes = 0;
  fixtures::PutBbs(m, bbs);
  m.clock.Script({{.keys = {"7"}}});
  RunDoor(m.platform, {.menu = fixtures::DoorMenu()});
  EXPECT_EQ(RowOf(m, 1), "Session Ended successfully!");
}

TEST(DoorSession, GeneralErrorShowsItsScreenOnBothSides) {
  for (bool remote : {true, false}) {
    fake::FakeMachine m;
    fixtures::PutBbs(m, remote ? Bbs{} : LocalBbs());
    const auto operation = [](Session& s) {
      Fail(s);
      // Reached only if Fail returns. In this mode it has to leave the operation by an exception.
      ADD_FAILURE() << "Fail returned under GeneralError";
    };
    const MenuItems items = fixtures::DoorMenu({{'5', operation}});
    // One step carries both inputs, so the same script serves the remote and the local run.
    m.clock.Script({{.line = "5", .keys = {"5"}}});
    RunDoor(m.platform, {.menu = items});
    EXPECT_EQ(RowOf(m, 1),
              "ERROR TAVIRON:   Unrecognizable Error  was located in  either BBS files,");
    EXPECT_EQ(RowOf(m, 12), kErrorReturning);
    // Only the last pause is compared, because a local session has already paused for the menu's
    // notice.
    EXPECT_EQ(m.clock.sleeps.back(), 1);
    EXPECT_EQ(m.line.closed, remote);
    const std::size_t errorBytes = m.line.sent.find("\x1b[31;40;1m\x1b[2J\x1b[1;1HERROR");
    EXPECT_EQ(errorBytes != std::string::npos, remote);
    if (remote) {
      EXPECT_EQ(m.line.sent.substr(m.line.sent.size() - kErrorReturning.size()), kErrorReturning);
    }
  }
}

TEST(DoorSession, FailureUnderFlagAndContinueOnlyRaisesTheFlag) {
  fake::FakeMachine m;
  fixtures::PutBbs(m);
  // Starts false, so the test also fails if the operation never runs.
  bool flagSeen = false;
  const auto operation = [&](Session& s) {
    s.failureMode = FailureMode::FlagAndContinue;
    Fail(s);
    flagSeen = s.readErrorFlag;
  };
  const MenuItems items = fixtures::DoorMenu({{'6', operation}});
  // The session goes on after the flagged failure, so it needs a second step to end it.
  m.clock.Script({{.line = "6"}, {.line = "7"}});
  RunDoor(m.platform, {.menu = items});
  EXPECT_TRUE(flagSeen);
  EXPECT_EQ(RowOf(m, 1), "Session Ended successfully!");
}

TEST(DoorSession, FailureDuringAnErrorScreenEndsAtOnce) {
  fake::FakeMachine m;
  fixtures::PutBbs(m);
  const MenuItems items = fixtures::DoorMenu({{'4', [](Session& s) { Fail(s); }}});
  m.clock.Script({{.line = "4"}});
  // The error screen's pause is where the second failure strikes.
  bool struck = false;
  m.clock.onWait = [&m, &struck] {
    // A last sleep of 1 marks the error screen's pause. The struck flag lets the failure happen
    // once, so closing down afterwards is not disturbed.
    if (!struck && !m.clock.sleeps.empty() && m.clock.sleeps.back() == 1) {
      struck = true;
      throw FailureRaised{FailureMode::GeneralError};
    }
  };
  RunDoor(m.platform, {.menu = items});
  EXPECT_EQ(RowOf(m, 1),
            "ERROR TAVIRON:   Unrecognizable Error  was located in  either BBS files,");
  // The returning line is written after the pause, so a failure during the pause leaves its row
  // blank.
  EXPECT_EQ(RowOf(m, 12), "");
  EXPECT_EQ(m.line.sent.find(kErrorReturning), std::string::npos);
  EXPECT_TRUE(m.line.closed);
  EXPECT_EQ(m.files.closeAllCalls, 1);
}

TEST(DoorSession, FailureWhileSizingTheTablesEndsAtOnce) {
  fake::FakeMachine m;
  DoorParts parts;
  parts.sizeTables = [](Session& s) { Fail(s); };
  RunDoor(m.platform, parts);
  // Not even the missing configuration file was looked at.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(RowOf(m, row), "");
  EXPECT_EQ(m.files.closeAllCalls, 1);
}

TEST(DoorSession, TablesAreSizedBeforeAnythingIsRead) {
  fake::FakeMachine m;
  fixtures::PutBbs(m);
  DoorParts parts;
  // Differs from the empty string expected below, so the test cannot pass without the hook having
  // run.
  std::string bbsNameWhenSized = "unset";
  parts.sizeTables = [&](Session& s) {
    bbsNameWhenSized = s.config.bbsName;
    s.areas.capacity = 7;
  };
  int capacitySeen = 0;
  // Reads the capacity back from inside the menu, which shows that the value set by the hook
  // outlives the whole start-up.
  parts.menu = fixtures::DoorMenu({{'4', [&](Session& s) { capacitySeen = s.areas.capacity; }}});
  m.clock.Script({{.line = "4"}, {.line = "7"}});
  RunDoor(m.platform, parts);
  EXPECT_EQ(bbsNameWhenSized, "");
  EXPECT_EQ(capacitySeen, 7);
}

TEST(DoorSession, ForeignExceptionsCloseTheLineAndPropagate) {
  fake::FakeMachine m;
  fixtures::PutBbs(m);
  // Without a script the first wait for a key throws ScriptExhausted, which is no exception of the
  // door's own. The runner must close the line and still let it through.
  EXPECT_THROW(RunDoor(m.platform, {.menu = fixtures::DoorMenu()}), fake::ScriptExhausted);
  EXPECT_TRUE(m.line.closed);

  fake::FakeMachine local;
  fixtures::PutBbs(local, LocalBbs());
  EXPECT_THROW(RunDoor(local.platform, {.menu = fixtures::DoorMenu()}), fake::ScriptExhausted);
  EXPECT_FALSE(local.line.closed);
}

}  // namespace
}  // namespace taviron::control
