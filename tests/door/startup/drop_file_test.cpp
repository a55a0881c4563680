// DORINFO<n>.DEF, the open request of the caller's line, the ANSI greeting
// and the refusal of a caller without ANSI graphics.
#include "door/startup/drop_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/bbs_fixtures.h"
#include "tests/support/line_bytes.h"
#include "tests/support/menu_fixtures.h"
#include "tests/support/session_fixtures.h"

namespace taviron::startup {
namespace {

using fixtures::DropFileValues;

Session MakeSession(fake::FakeMachine& m) {
  Session session(m.platform);
  session.config.systemDir = "C:\\BBS";
  session.config.nodeNumber = "1";
  session.failureMode = FailureMode::DropFileError;
  return session;
}

struct DropCase {
  const char* name;
  DropFileValues values;
  std::optional<std::string> lineSettings;  // nothing: the read fails
  std::int16_t minutes = 60;
};

void PrintTo(const DropCase& c, std::ostream* os) {
  *os << c.name;
}

DropFileValues Speed(const std::string& line) {
  DropFileValues values;
  values.speedLine = line;
  return values;
}

DropFileValues Minutes(const std::string& text) {
  DropFileValues values;
  values.minutes = text;
  return values;
}

DropFileValues Lines(int count) {
  DropFileValues values;
  values.lineCount = count;
  return values;
}

class ReadDropFileTest : public ::testing::TestWithParam<DropCase> {};

TEST_P(ReadDropFileTest, ReadsPortSettingsAndMinutes) {
  const DropCase& c = GetParam();
  fake::FakeMachine m;
  fixtures::PutDropFile(m, c.values);
  Session session = MakeSession(m);
  if (!c.lineSettings) {
    try {
      ReadDropFile(session);
      FAIL() << "the read did not fail";
    } catch (const FailureRaised& failure) {
      EXPECT_EQ(failure.mode, FailureMode::DropFileError);
    }
    return;
  }
  ReadDropFile(session);
  EXPECT_EQ(session.drop.portName, c.values.port);
  EXPECT_EQ(session.drop.lineSettings, *c.lineSettings);
  EXPECT_EQ(session.clock.minutesAllowed, c.minutes);
}

const DropCase kDropCases[] = {
    {"Speed2400", Speed("2400 BAUD,N,8,1"), "2400,N,8,1"},
    {"Speed0IsLocal", Speed("0 BAUD,N,8,1"), "0,N,8,1"},
    {"Speed19200", Speed("19200 BAUD,N,8,1"), "19200,N,8,1"},
    {"Speed38400ReadsFine", Speed("38400 BAUD,E,7,2"), "38400,E,7,2"},
    {"BlanksBeforeValuesSkipped", Speed("  2400 BAUD, N,  8, 1"), "2400,N,8,1"},
    {"ValuesAfterTheFourthIgnored", Speed("2400 BAUD,N,8,1,X"), "2400,N,8,1"},
    {"MissingValuesAreEmpty", Speed("2400 BAUD"), "2400,,,"},
    {"NoBaudFails", Speed("2400,N,8,1"), std::nullopt},
    {"EmptySpeedLineFails", Speed(""), std::nullopt},
    {"PortKeptWhole",
     [] {
       DropFileValues v;
       v.port = " COM2 ";
       return v;
     }(),
     "2400,N,8,1"},
    {"NegativeMinutes", Minutes("-5"), "2400,N,8,1", -5},
    {"MinutesWithBlanks", Minutes("  45"), "2400,N,8,1", 45},
    {"MinutesNotANumber", Minutes("lots"), "2400,N,8,1", 0},
    {"Minutes32767", Minutes("32767"), "2400,N,8,1", 32767},
    {"Minutes32768Fails", Minutes("32768"), std::nullopt},
    {"MinutesMinus32768", Minutes("-32768"), "2400,N,8,1", -32768},
    {"MinutesMinus32769Fails", Minutes("-32769"), std::nullopt},
    {"HugeMinutesFail", Minutes("99999999999999999999"), std::nullopt},
    {"TwelveLines", Lines(12), "2400,N,8,1"},
    {"ElevenLinesFail", Lines(11), std::nullopt},
    {"EmptyFileFails", Lines(0), std::nullopt},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadDropFileTest, ::testing::ValuesIn(kDropCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadDropFile, NamesTheFileFromSystemDirAndNode) {
  fake::FakeMachine m;
  DropFileValues values;
  values.port = "COM2";
  fixtures::PutDropFile(m, values, "2");
  Session session = MakeSession(m);
  session.config.systemDir = "C:\\BBS  ";
  session.config.nodeNumber = " 2";
  ReadDropFile(session);
  EXPECT_EQ(session.drop.portName, "COM2");

  session.config.nodeNumber = "3";
  EXPECT_THROW(ReadDropFile(session), FailureRaised);
}

struct OpenCase {
  const char* name;
  std::string port;
  std::string settings;
  std::vector<std::string> requests;
  bool opens;
};

void PrintTo(const OpenCase& c, std::ostream* os) {
  *os << c.name;
}

class OpenCallerLineTest : public ::testing::TestWithParam<OpenCase> {};

TEST_P(OpenCallerLineTest, FormsTheOpenRequest) {
  const OpenCase& c = GetParam();
  fake::FakeMachine m;
  Session session(m.platform);
  session.drop.portName = c.port;
  session.drop.lineSettings = c.settings;
  session.failureMode = FailureMode::DropFileError;
  if (c.opens) {
    OpenCallerLine(session);
  } else {
    try {
      OpenCallerLine(session);
      FAIL() << "the line opened";
    } catch (const FailureRaised& failure) {
      EXPECT_EQ(failure.mode, FailureMode::ModemError);
    }
  }
  EXPECT_EQ(m.line.openRequests, c.requests);
  // The opening's own mode ends with it: the mode that stood before is back.
  if (c.opens) {
    EXPECT_EQ(session.failureMode, FailureMode::DropFileError);
  }
}

const OpenCase kOpenCases[] = {
    {"Com1At2400", "COM1", "2400,N,8,1", {"COM1:2400,N,8,1,rs,ds,RB5000"}, true},
    {"Com2At19200", "COM2", "19200,E,7,2", {"COM2:19200,E,7,2,rs,ds,RB5000"}, true},
    {"LocalOpensNothing", "COM1", "0,N,8,1", {}, true},
    {"Speed38400", "COM1", "38400,N,8,1", {"COM1:38400,N,8,1,rs,ds,RB5000"}, false},
    {"Com3", "COM3", "2400,N,8,1", {"COM3:2400,N,8,1,rs,ds,RB5000"}, false},
    {"MissingSettings", "COM1", "2400,,,", {"COM1:2400,,,,rs,ds,RB5000"}, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, OpenCallerLineTest, ::testing::ValuesIn(kOpenCases),
                         [](const auto& info) { return std::string(info.param.name); });

// StartSession enters the main menu; with no operations built in, 7 ends it.
struct StartedSession : fixtures::SessionFixture {
  std::optional<EndReason> ended;
  bool refused = false;

  StartedSession(const std::string& settings, bool ansi) : SessionFixture(false) {
    s.drop.portName = "COM1";
    s.drop.lineSettings = settings;
    s.caller.ansiGraphics = ansi;
    m.clock.Script({{.line = "7", .keys = {"7"}}});
    try {
      StartSession(s, fixtures::DoorMenu());
    } catch (const SessionEnded& end) {
      ended = end.reason;
    } catch (const CallerRefused&) {
      refused = true;
    }
  }
};

TEST(StartSession, RemoteCallerWithAnsiIsGreetedBeforeTheMenu) {
  StartedSession run("2400,N,8,1", true);
  EXPECT_TRUE(run.s.remoteMode);
  EXPECT_FALSE(run.m.screen.CursorVisible());
  EXPECT_EQ(run.ended, EndReason::NormalEnd);
  EXPECT_EQ(run.m.line.sent.rfind("\x1b[33;40;0m\r\x1b[32;40;1m\x1b[2J", 0), 0u);
}

TEST(StartSession, LocalSessionSendsNothingWithOrWithoutAnsi) {
  for (bool ansi : {true, false}) {
    StartedSession run("0,N,8,1", ansi);
    EXPECT_FALSE(run.s.remoteMode);
    EXPECT_EQ(run.ended, EndReason::NormalEnd) << "ansi " << ansi;
    EXPECT_TRUE(run.m.line.sent.empty());
    EXPECT_TRUE(run.m.line.openRequests.empty());
    EXPECT_EQ(run.m.screen.RowText(3).substr(28, 20), "SELECT THINGS TO DO:");
  }
}

TEST(StartSession, RemoteCallerWithoutAnsiIsRefused) {
  StartedSession run("2400,N,8,1", false);
  ASSERT_TRUE(run.refused);
  const std::vector<std::string> groups = {
      "\f"
      "Sorry, this program requires ANSI graphics to be abled to run properly." +
          fixtures::kLineEnd + "If you are running with a newer communication program like Telix," +
          fixtures::kLineEnd +
          "TeleMate, Procomm, QModem and the other ones, then read the manual or" +
          fixtures::kLineEnd,
      "documentation about running in ANSI Graphics mode." + fixtures::kLineEnd +
          "If your sysop doesn't uses ANSI Graphics, then he's not abled to run" +
          fixtures::kLineEnd + "this program either...wait, returning to BBS..." +
          fixtures::kLineEnd,
      ""};
  EXPECT_EQ(run.m.line.DrainGroups(), groups);
  EXPECT_EQ(run.m.clock.sleeps, std::vector<double>{10});
  // Nothing was shown locally and the script's key was never asked for.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(run.m.screen.RowText(row), std::string(80, ' '));
  EXPECT_EQ(run.m.clock.script.size(), 1u);
}

}  // namespace
}  // namespace taviron::startup
