// The text form of the area and limits lists: what it reads, what it refuses
// (with the line), and that writing and reading back gives the same records.
#include "programs/taviron-areas/area_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "layers/area_files/area_records.h"

namespace taviron::areas_file {
namespace {

// Feeds short texts to ParseAreaText and compares the records and problems it returns. Lists built
// in code also go through FormatAreaText and back, which ties the writer to the reader. A
// parameterized test puts one bad line at a time among good ones, and the last tests cover
// lengths, the order of problems and the limit on areas. Joined turns the problems into one text,
// so that a failed check shows what the parser objected to.
std::string Joined(const std::vector<Problem>& problems) {
  std::string text;
  for (const auto& p : problems) text += std::to_string(p.line) + ": " + p.reason + "\n";
  return text;
}

TEST(AreaText, ReadsEveryFieldOfBothKinds) {
  // The first line carries a UTF-8 byte order mark and some lines end in CR LF; neither may reach
  // a field. Keywords and flags are taken in either case, and tabs part fields as blanks do. The
  // name runs to the end of the line: without quotes its inner blanks stay and the trailing ones
  // go, while with quotes both ends are kept and '#' is plain text. The "e" is written \x65
  // because a bare e would be read as one more digit of the hex escape before it.
  const auto parsed = ParseAreaText(
      "\xEF\xBB\xBF# areas\r\n"
      "\n"
      "   # an indented comment\n"
      "area 10 - C:\\FILES\\COMM Communication   programs  \r\n"
      "AREA\t65535\ta1,B8,d3,C2\t\"C:\\MY FILES\\\"\t\"  spaced #name  \"\n"
      "area 0 - \\UP \"\"\n"
      "area 5 A1 C:\\PC Gr\xC3\xB6\xC3\x9F\x65 \xE2\x96\x91 \"quoted\" inside\n"
      "limits 0 0 0\n"
      "Limits 10 255 3\n");
  ASSERT_EQ(parsed.problems.size(), 0u) << Joined(parsed.problems);
  // The fields are name, path, level and flags. The flags take one byte for each letter A to D,
  // with digit 1 as the lowest bit: A1 is 0x01 in the first byte, B8 0x80 in the second, C2 0x02
  // in the third and D3 0x04 in the fourth, in whatever order the text gives them. Text turns into
  // PC characters, so U+00F6 becomes 0x94.
  const std::vector<Area> areas = {
      {"Communication   programs", "C:\\FILES\\COMM", 10, {0, 0, 0, 0}},
      {"  spaced #name  ", "C:\\MY FILES\\", 65535, {0x01, 0x80, 0x02, 0x04}},
      {"", "\\UP", 0, {}},
      {"Gr\x94\xE1\x65 \xB0 \"quoted\" inside", "C:\\PC", 5, {0x01, 0, 0, 0}},
  };
  EXPECT_EQ(parsed.list.areas, areas);
  // The order is level, KB factor, file factor, as in the text.
  const std::vector<Limits> limits = {{0, 0, 0}, {10, 255, 3}};
  EXPECT_EQ(parsed.list.limits, limits);
}

TEST(AreaText, ListsWrittenAndReadBackAreTheSame) {
  // The names are chosen to need care from the writer: blanks at either end, a lone quote, a name
  // in quotes, an empty one and bytes above 0x7F. A name of 60 and a path of 79 characters are the
  // longest allowed.
  const std::vector<AreaList> lists = {
      {},
      {{{"Files", "C:\\FILES", 0, {}}}, {}},
      {{}, {{0, 1, 2}, {1, 0, 0}, {65535, 255, 255}}},
      {{{"  lead", "C:\\A", 1, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"trail  ", "C:\\B\\", 2, {0x80, 0, 0, 0x01}},
        {"\"", "C:\\C D", 3, {}},
        {"\"both\"", "C:\\E", 4, {}},
        {"", "\\", 5, {}},
        {std::string(60, 'x'), std::string(79, 'p'), 65535, {}},
        {"box \xC9\xCD\xBB and \xE1", "C:\\\x80\xFE", 7, {0, 0x10, 0, 0}}},
       {{10, 2, 3}, {20, 4, 5}}},
  };
  for (std::size_t i = 0; i < lists.size(); ++i) {
    // "\" alone is no directory for the door: the reader refuses it, so that
    // list is only written, not read back.
    if (i == 3) {
      AreaList readable = lists[i];
      // Index 4 is the area with the path "\"; the other six and the limits still make the round
      // trip. This index and the 3 above must follow if the lists are reordered.
      readable.areas.erase(readable.areas.begin() + 4);
      const std::string text = FormatAreaText(readable);
      const auto parsed = ParseAreaText(text);
      EXPECT_EQ(parsed.problems.size(), 0u) << text << Joined(parsed.problems);
      EXPECT_EQ(parsed.list, readable) << text;
      continue;
    }
    const std::string text = FormatAreaText(lists[i]);
    const auto parsed = ParseAreaText(text);
    EXPECT_EQ(parsed.problems.size(), 0u) << text << Joined(parsed.problems);
    EXPECT_EQ(parsed.list, lists[i]) << text;
    // Writing the parsed list again must give the same bytes, so the written form is stable.
    EXPECT_EQ(FormatAreaText(parsed.list), text);
  }
}

struct RefusalCase {
  const char* line;
  const char* reason;  // a part of the reason given
};

// GoogleTest finds this by argument lookup, so it must stay in the namespace of RefusalCase.
// Without it a failing case would be shown by its raw bytes instead of its line.
void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.line;
}

class AreaTextRefusal : public ::testing::TestWithParam<RefusalCase> {};

// Each bad line stands at line 3, after a good area and limits line, and is
// refused with that line number while the good lines around it pass.
TEST_P(AreaTextRefusal, NamesTheLineAndTheReason) {
  const std::string text = std::string("area 1 - C:\\OK Good\nlimits 5 1 1\n") + GetParam().line +
                           "\n# fine\narea 2 - C:\\OK2 Good too\nlimits 9 1 1\n";
  const auto parsed = ParseAreaText(text);
  ASSERT_EQ(parsed.problems.size(), 1u) << Joined(parsed.problems);
  EXPECT_EQ(parsed.problems[0].line, 3u);
  EXPECT_NE(parsed.problems[0].reason.find(GetParam().reason), std::string::npos)
      << parsed.problems[0].reason;
}

// Each line has one fault, since the test demands exactly one problem. The long name is 61
// characters and the long path 3 + 77 = 80, both one over. \xC3 at the end of a line is a lead
// byte with nothing after it, and \xC0\xAF is an overlong form of "/", which UTF-8 forbids.
INSTANTIATE_TEST_SUITE_P(
    Lines, AreaTextRefusal,
    ::testing::Values(
        RefusalCase{"area 1 - C:\\X 0123456789012345678901234567890123456789012345678901234567890",
                    "61 characters long; the door reads at most 60"},
        RefusalCase{"area 1 - C:\\012345678901234567890123456789012345678901234567890123456789"
                    "01234567890123456 x",
                    "80 characters long; the door reads at most 79"},
        RefusalCase{"area 65536 - C:\\X x", "level \"65536\" is not a number from 0 to 65535"},
        RefusalCase{"area -1 - C:\\X x", "level \"-1\" is not a number"},
        RefusalCase{"area 1x - C:\\X x", "level \"1x\" is not a number"},
        RefusalCase{"area 1 A0 C:\\X x", "flag \"A0\" is not one of A1 to D8"},
        RefusalCase{"area 1 A9 C:\\X x", "flag \"A9\""},
        RefusalCase{"area 1 E1 C:\\X x", "flag \"E1\""},
        RefusalCase{"area 1 A1,,B2 C:\\X x", "flag \"\""},
        RefusalCase{"area 1 A12 C:\\X x", "flag \"A12\""},
        RefusalCase{"area 1 A1,a1 C:\\X x", "flag a1 is given twice"},
        RefusalCase{"area 1 - \"\" x", "directory is empty as the door reads it"},
        RefusalCase{"area 1 - \\ x", "directory is empty as the door reads it"},
        RefusalCase{"area 1 - \" C:\\X\" x", "begins or ends with a space"},
        RefusalCase{"area 1 - C:\\X\"Y x", "cannot hold '\"'"},
        RefusalCase{"area 1 - \"C:\\X x", "no closing '\"'"},
        RefusalCase{"area 1 - \"C:\\X\"Y x", "no blank after the closing"},
        RefusalCase{"area 1 - C:\\X", "the name is missing"},
        RefusalCase{"area 1 -", "the directory is missing"},
        RefusalCase{"area", "the level is missing"},
        RefusalCase{"area 1 - C:\\X bell\x07", "control character 0x07"},
        RefusalCase{"area 1 - C:\\X esc\xE2\x86\x90[2J", "control character 0x1B"},  // "←" is 0x1B
        RefusalCase{"area 1 - C:\\X tab\tinside", "control character 0x09"},
        // "␀" is how a listing shows byte 0, whose glyph is blank like a space.
        RefusalCase{"area 1 - C:\\X nul\xE2\x90\x80", "control character 0x00"},
        RefusalCase{"area 1 - C:\\X \xE6\x97\xA5", "character that the PC cannot show"},
        RefusalCase{"area 1 - C:\\X bad\xC3", "not valid UTF-8"},
        RefusalCase{"area 1 - C:\\X over\xC0\xAF", "not valid UTF-8"},
        RefusalCase{"limits 5 1 1", "level 5 is given twice"},
        RefusalCase{"limits 4 1 1", "level 4 is below level 5"},
        RefusalCase{"limits 1 256 1", "KB factor \"256\""},
        RefusalCase{"limits 1 1 256", "file factor \"256\""},
        RefusalCase{"limits 1 1", "the file factor is missing"},
        RefusalCase{"limits 1 1 1 1", "text after the file factor"},
        RefusalCase{"areas 1 - C:\\X x", "not \"areas\""}));

TEST(AreaText, LengthsCountPcCharactersNotUtf8Bytes) {
  // The name comes to 60 characters but 120 bytes, the path to 3 + 76 = 79 characters but 231
  // bytes. Both sit exactly on their limits, so counting bytes would refuse them.
  std::string name;
  for (int i = 0; i < 60; ++i) name += "\xC3\xA9";  // "é", one byte on the PC
  std::string path = "C:\\";
  for (int i = 0; i < 76; ++i) path += "\xE2\x96\x91";  // "░"
  const auto parsed = ParseAreaText("area 1 - " + path + " " + name + "\n");
  ASSERT_EQ(parsed.problems.size(), 0u) << Joined(parsed.problems);
  EXPECT_EQ(parsed.list.areas.at(0).name, std::string(60, '\x82'));
  EXPECT_EQ(parsed.list.areas.at(0).path, "C:\\" + std::string(76, '\xB0'));
}

TEST(AreaText, EveryBadLineIsReportedInLineOrder) {
  const auto parsed = ParseAreaText(
      "limits 20 1 1\n"
      "area 1 Z1 C:\\X x\n"
      "limits 10 1 1\n"
      "area 70000 - C:\\X x\n");
  ASSERT_EQ(parsed.problems.size(), 3u) << Joined(parsed.problems);
  EXPECT_EQ(parsed.problems[0].line, 2u);
  EXPECT_EQ(parsed.problems[1].line, 3u);
  EXPECT_EQ(parsed.problems[2].line, 4u);
}

TEST(AreaText, MoreAreasThanTheDoorHoldsAreRefusedAtTheFirstOneOver) {
  std::string text = "# many\n";
  // The loop runs to kMaxAreas inclusive and so writes one area too many.
  for (std::size_t i = 0; i <= kMaxAreas; ++i) text += "area 0 - C:\\F f\n";
  const auto parsed = ParseAreaText(text);
  ASSERT_EQ(parsed.problems.size(), 1u);
  EXPECT_EQ(parsed.problems[0].line, kMaxAreas + 2);
  EXPECT_NE(parsed.problems[0].reason.find("more than 32767 areas"), std::string::npos);
}

}  // namespace
}  // namespace taviron::areas_file
