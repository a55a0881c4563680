// TAVIRON.CFG: comments, empty values, the trailing backslash of the three
// directories, and files that end too soon.
#include "door/startup/config.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/bbs_fixtures.h"

namespace taviron::startup {
namespace {

using fixtures::ConfigValues;

// One row of the table. The lines become the bytes of TAVIRON.CFG through DosText, and the test
// either compares all nine fields with the expected values or, when there are none, wants the read
// to raise a failure.
struct ConfigCase {
  const char* name;
  std::vector<std::string> lines;
  std::optional<ConfigValues> expected;  // nothing: the read fails
};

// GoogleTest finds this by argument lookup and prints the row's name in a failure report instead
// of a dump of its bytes.
void PrintTo(const ConfigCase& c, std::ostream* os) {
  *os << c.name;
}

// Starts from the default values, so a row states only the field that differs. The parameter is a
// plain function pointer, so the lambdas given here must capture nothing.
ConfigValues With(void (*change)(ConfigValues&)) {
  ConfigValues values;
  change(values);
  return values;
}

std::vector<std::string> StandardLines() {
  return fixtures::ConfigLines();
}

class ReadDoorConfigTest : public ::testing::TestWithParam<ConfigCase> {};

TEST_P(ReadDoorConfigTest, ReadsTheNineValues) {
  const ConfigCase& c = GetParam();
  fake::FakeMachine m;
  m.files.Put("TAVIRON.CFG", fixtures::DosText(c.lines));
  Session session(m.platform);
  // The raised failure is expected to carry this mode, so it is set before the read.
  session.failureMode = FailureMode::ConfigFileError;

  if (!c.expected) {
    try {
      ReadDoorConfig(session);
      // FAIL returns from the test body. It raises no FailureRaised, so the handler below cannot
      // swallow it.
      FAIL() << "the read did not fail";
    } catch (const FailureRaised& failure) {
      EXPECT_EQ(failure.mode, FailureMode::ConfigFileError);
    }
    return;
  }
  ReadDoorConfig(session);
  const DoorConfig& got = session.config;
  const ConfigValues& want = *c.expected;
  EXPECT_EQ(got.bbsName, want.bbsName);
  EXPECT_EQ(got.unusedValue, want.unusedValue);
  EXPECT_EQ(got.systemDir, want.systemDir);
  EXPECT_EQ(got.workDir, want.workDir);
  EXPECT_EQ(got.biModemDir, want.biModemDir);
  EXPECT_EQ(got.biModemLog, want.biModemLog);
  EXPECT_EQ(got.nodeNumber, want.nodeNumber);
  EXPECT_EQ(got.yellStart, want.yellStart);
  EXPECT_EQ(got.yellEnd, want.yellEnd);
}

std::vector<std::string> CommentedLines() {
  auto lines = StandardLines();
  // This insertion comes first, while index 4 still means the BiModem directory. After the three
  // lines go in at the front, that directory would stand at index 7.
  lines.insert(lines.begin() + 4, "; BiModem's directory follows");
  lines.insert(lines.begin(), {";TAVIRON configuration", ";", "; nine values follow"});
  lines.push_back("; the end");
  return lines;
}

// The index counts values from 0 in file order: 0 is the BBS name, 2 to 4 the directories, 5 the
// log. It is not checked, so it must lie below the number of standard lines.
std::vector<std::string> Replace(std::size_t index, const std::string& value) {
  auto lines = StandardLines();
  lines[index] = value;
  return lines;
}

const ConfigCase kCases[] = {
    {"Plain", StandardLines(), ConfigValues{}},
    {"CommentsAnywhereChangeNothing", CommentedLines(), ConfigValues{}},
    {"BlankThenSemicolonIsAValue", Replace(1, " ; not a comment"),
     With([](ConfigValues& v) { v.unusedValue = " ; not a comment"; })},
    {"EmptyLineIsAnEmptyValue", Replace(1, ""), With([](ConfigValues& v) { v.unusedValue = ""; })},
    {"EmptySystemDir", Replace(2, ""), With([](ConfigValues& v) { v.systemDir = ""; })},
    {"BlanksAreKept", Replace(0, "  Test BBS  "),
     With([](ConfigValues& v) { v.bbsName = "  Test BBS  "; })},
    {"OneTrailingBackslashGoes",
     [] {
       auto lines = StandardLines();
       lines[2] = "C:\\BBS\\";
       lines[3] = "C:\\WORK\\";
       lines[4] = "C:\\BIMODEM\\";
       return lines;
     }(),
     ConfigValues{}},
    {"SecondBackslashStays", Replace(2, "C:\\BBS\\\\"),
     With([](ConfigValues& v) { v.systemDir = "C:\\BBS\\"; })},
    {"LoneBackslashBecomesEmpty", Replace(3, "\\"), With([](ConfigValues& v) { v.workDir = ""; })},
    {"BackslashOfTheLogStays", Replace(5, "C:\\LOGS\\"),
     With([](ConfigValues& v) { v.biModemLog = "C:\\LOGS\\"; })},
    {"TenthValueIgnored",
     [] {
       // Nine values are already read when the tenth comes, so the extra line changes no field.
       auto lines = StandardLines();
       lines.push_back("tenth");
       lines.push_back("; and a comment");
       return lines;
     }(),
     ConfigValues{}},
    {"EightValuesFail",
     [] {
       // Eight values and one comment still make nine lines, which shows that values are counted
       // and not lines.
       auto lines = StandardLines();
       lines.pop_back();
       lines.push_back("; a comment is no value");
       return lines;
     }(),
     std::nullopt},
    {"OnlyCommentsFail", {";", "; nothing here"}, std::nullopt},
    {"EmptyFileFails", {}, std::nullopt},
};

// The row names become part of the test names, so they must be unique and hold only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ReadDoorConfigTest, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadDoorConfig, MissingOrUnreadableFileFails) {
  // First there is no file at all, then a complete one that cannot be read. Both must end in the
  // same failure.
  for (bool present : {false, true}) {
    fake::FakeMachine m;
    if (present) {
      fixtures::PutConfig(m);
      m.files.MakeUnreadable("TAVIRON.CFG");
    }
    Session session(m.platform);
    session.failureMode = FailureMode::ConfigFileError;
    EXPECT_THROW(ReadDoorConfig(session), FailureRaised) << "present " << present;
  }
}

TEST(ReadDoorConfig, LooksOnlyInTheCurrentDirectory) {
  fake::FakeMachine m;
  // The file is complete and readable, but it lies in the root under its full path, so only a read
  // that searched beyond the current directory would find it.
  m.files.Put("C:\\TAVIRON.CFG", fixtures::DosText(StandardLines()));
  Session session(m.platform);
  session.failureMode = FailureMode::ConfigFileError;
  EXPECT_THROW(ReadDoorConfig(session), FailureRaised);
}

}  // namespace
}  // namespace taviron::startup
