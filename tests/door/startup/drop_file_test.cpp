// DORINFO<n>.DEF and the open request of the caller's line.
#include "door/startup/drop_file.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/bbs_fixtures.h"

namespace taviron::startup {
namespace {

using fixtures::DropFileValues;

// Gives the three things ReadDropFile depends on: the directory and node number that form the file
// name, and the mode a failure is reported under.
Session MakeSession(fake::FakeMachine& m) {
  Session session(m.platform);
  session.config.systemDir = "C:\\BBS";
  session.config.nodeNumber = "1";
  session.failureMode = FailureMode::DropFileError;
  return session;
}

// One drop file and what is read from it. The minutes come last and have a default, so rows that
// leave the fixture's 60 minutes alone can omit them.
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

// Cuts or fills the file to a number of lines. The table puts the boundary at 12: eleven lines
// fail although the values under test may all be there.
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
  // A failing row checks only the mode of the failure. What the session holds after a failed read
  // is not looked at.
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
  // The port is compared with the text put into the file, not with a trimmed form, so " COM2 "
  // must come back with both blanks.
  EXPECT_EQ(session.drop.portName, c.values.port);
  EXPECT_EQ(session.drop.lineSettings, *c.lineSettings);
  EXPECT_EQ(session.clock.minutesAllowed, c.minutes);
}

// The speed is the text before " BAUD", and three comma-separated values follow with leading
// blanks dropped: "  2400 BAUD, N,  8, 1" gives "2400,N,8,1". Absent values leave their commas,
// hence "2400,,,", but a line without BAUD fails. Minutes must fit 16 signed bits, so 32767 reads
// and 32768 fails, while text that is no number reads as 0.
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
       // No helper sets the port, so the row builds its values in place.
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
  // The blanks after the directory and before the node number must not reach the file name. Only
  // node 2 has a file here, so reading COM2 proves that the name was formed correctly.
  session.config.systemDir = "C:\\BBS  ";
  session.config.nodeNumber = " 2";
  ReadDropFile(session);
  EXPECT_EQ(session.drop.portName, "COM2");

  // No file exists for node 3. A read that ignored the node number would find the file of node 2
  // and not fail.
  session.config.nodeNumber = "3";
  EXPECT_THROW(ReadDropFile(session), FailureRaised);
}

// One attempt to open the line. The requests are listed apart from the outcome, because a refused
// port or speed has still been asked for.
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
  // This mode differs from the ModemError expected below, so the test can tell that the opening
  // sets its own mode and puts the old one back on success.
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
  // Checked for both outcomes: a local session opens without a request, and a failed opening
  // leaves exactly one.
  EXPECT_EQ(m.line.openRequests, c.requests);
  // The opening's own mode ends with it: the mode that stood before is back.
  if (c.opens) {
    EXPECT_EQ(session.failureMode, FailureMode::DropFileError);
  }
}

// The request is the port, a colon, the settings and a fixed tail: COM1 and "2400,N,8,1" give
// "COM1:2400,N,8,1,rs,ds,RB5000". Empty settings are passed on as they are, so "2400,,," ends up
// with four commas before rs. A speed of 0 means a local caller.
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

}  // namespace
}  // namespace taviron::startup
