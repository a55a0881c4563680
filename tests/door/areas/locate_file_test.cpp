// Whole file-locator dialogues over the fake machine.
#include "door/areas/locate_file.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/area_fixtures.h"
#include "tests/support/line_bytes.h"

namespace taviron::testing {
namespace {

using fixtures::AreaDoor;
using fixtures::Esc;
using fixtures::Goto;
using fixtures::kLineEnd;
using fixtures::OpenAreas;
using fixtures::Padded;
using fixtures::Sgr;
using fixtures::Spaces;

// The number found is the count of areas loaded, including those the caller may not enter. The
// last colour belongs to the line editor, so the echo of the typed pattern follows directly.
std::string OpeningBytes(int found) {
  return Sgr("33;40") + Esc("2J") + Goto(1, 3) +
         "Wait, reading FLSEARCH.BBS for fileareas and user security..." + Goto(2, 3) + "Found " +
         std::to_string(found) + " areas!" + Sgr("33;40;1") + Sgr("33;40") + Esc("2J") +
         Goto(1, 1) + "Type in filename to locate (wildcard  *  is ok)" + kLineEnd + Sgr("33;40");
}

// The header begins with a line end of its own and so takes two rows, the first of them blank when
// the previous output ended its line.
std::string Header(int number, const std::string& name) {
  return Sgr("33;40;1") + kLineEnd + Padded(std::to_string(number), 7) + Sgr("34;40") +
         Padded(name, 60) + kLineEnd;
}

std::string FileLine(const std::string& name) {
  return Sgr("31;40;1") + name + kLineEnd;
}

const std::string kPagePrompt =
    Sgr("33;40") + "Press <ENTER> to continue, <SPACE> to stop." + kLineEnd + Sgr("31;40;1");
const std::string kClosing =
    Sgr("33;40") + "Press <ENTER> to continue." + kLineEnd + Sgr("31;40;1");

// The first Enter ends the pattern and the second answers the closing prompt. Sysop needs level
// 500 and is left out, though it counts among the three found; Empty keeps its header without any
// match. The pattern ignores case, and b.zip, put first, is listed after A.ZIP with its own
// spelling.
TEST(LocateFile, ListsEachAccessibleAreaWithItsMatches) {
  AreaDoor door;
  door.PutAreas({{.name = "Zips", .path = "C:\\FILES\\"},
                 {.name = "Empty", .path = "C:\\NONE"},
                 {.name = "Sysop", .path = "C:\\SYSOP", .security = 500}});
  door.m.files.Put("C:\\FILES\\b.zip", "bb");
  door.m.files.Put("C:\\FILES\\A.ZIP", "a");
  door.m.files.Put("C:\\FILES\\C.TXT", "c");
  door.m.files.Put("C:\\SYSOP\\D.ZIP", "d");
  door.s.statusLayout = StatusLayout::HotKeys;
  door.Type("*.zip\r\r");

  areas::LocateFile(door.s);

  EXPECT_EQ(door.m.line.sent, OpeningBytes(3) + "*.zip" + kLineEnd + Header(1, "Zips") +
                                  FileLine("A.ZIP") + FileLine("b.zip") + Header(2, "Empty") +
                                  kClosing);
  EXPECT_EQ(door.Cells(1, 1, 48), "Type in filename to locate (wildcard  *  is ok) ");
  EXPECT_EQ(door.Cells(2, 1, 6), "*.zip ");
  EXPECT_EQ(door.m.screen.RowText(3), Spaces(80));
  EXPECT_EQ(door.Cells(4, 1, 12), "1      Zips ");
  EXPECT_EQ(door.Foreground(4, 1), 14);
  EXPECT_EQ(door.Foreground(4, 8), 9);
  EXPECT_EQ(door.Cells(5, 1, 6), "A.ZIP ");
  EXPECT_EQ(door.Foreground(5, 1), 12);
  EXPECT_EQ(door.Cells(6, 1, 6), "b.zip ");
  EXPECT_EQ(door.Cells(8, 1, 13), "2      Empty ");
  EXPECT_EQ(door.Cells(9, 1, 27), "Press <ENTER> to continue. ");
  EXPECT_EQ(door.Foreground(9, 1), 6);
  // An empty script means the dialogue took all the typed keys: it neither stopped early nor left
  // an Enter behind.
  EXPECT_TRUE(door.m.clock.script.empty());
}

// Spaces alone, or characters a pattern may not hold, count as an empty entry. They are not echoed
// either, so the bytes sent end with the opening.
TEST(LocateFile, EmptyEntryReturnsAtOnce) {
  for (const std::string typed : {"\r", "   \r", "?\\:\r"}) {
    AreaDoor door;
    door.PutAreas(OpenAreas(2));
    door.Type(typed);
    areas::LocateFile(door.s);
    EXPECT_EQ(door.m.line.sent, OpeningBytes(2));
    EXPECT_TRUE(door.m.clock.script.empty());
  }
}

TEST(LocateFile, NoAccessibleAreasGoStraightToTheClosingPrompt) {
  AreaDoor door;
  door.PutAreas({{.name = "Sysop", .path = "C:\\SYSOP", .security = 500}});
  door.Type("x\r\r");
  areas::LocateFile(door.s);
  EXPECT_EQ(door.m.line.sent, OpeningBytes(1) + "x" + kLineEnd + kClosing);
}

// Nine headers of two rows each make 18 rows, and the page prompt comes before the tenth header,
// not between its parts. The three Enters answer the entry, the page prompt and the closing
// prompt.
TEST(LocateFile, TenAreasWithoutMatchesPromptBeforeTheTenthHeader) {
  AreaDoor door;
  door.PutAreas(OpenAreas(10));
  door.Type("x.zip\r\r\r");

  areas::LocateFile(door.s);

  std::string expected = OpeningBytes(10) + "x.zip" + kLineEnd;
  for (int n = 1; n <= 9; ++n) expected += Header(n, "Area " + std::to_string(n));
  expected += kPagePrompt + Header(10, "Area 10") + kClosing;
  EXPECT_EQ(door.m.line.sent, expected);
  EXPECT_TRUE(door.m.clock.script.empty());
}

// The numbers are padded to two digits so that the order by name is also the order by number: F02
// comes before F10, while F2 would come after it.
struct ManyFilesDoor : AreaDoor {
  ManyFilesDoor() {
    PutAreas({{.name = "Many", .path = "C:\\MANY"}});
    for (int n = 1; n <= 25; ++n) m.files.Put(Name(n), "x");
  }
  static std::string Name(int n) {
    return std::string("C:\\MANY\\F") + (n < 10 ? "0" : "") + std::to_string(n) + ".ZIP";
  }
  // Drops the eight characters of "C:\MANY\", leaving the bare name as the listing shows it.
  static std::string Listed(int n) { return Name(n).substr(8); }
};

// Here the page breaks inside one area. The seven files left after the prompt follow without a
// repeated header, and are too few to bring up a second prompt.
TEST(LocateFile, TwentyFiveMatchesPromptAfterTheEighteenth) {
  ManyFilesDoor door;
  door.Type("*.zip\r\r\r");

  areas::LocateFile(door.s);

  std::string expected = OpeningBytes(1) + "*.zip" + kLineEnd + Header(1, "Many");
  for (int n = 1; n <= 18; ++n) expected += FileLine(ManyFilesDoor::Listed(n));
  expected += kPagePrompt;
  for (int n = 19; n <= 25; ++n) expected += FileLine(ManyFilesDoor::Listed(n));
  expected += kClosing;
  EXPECT_EQ(door.m.line.sent, expected);
}

// Space ends the whole dialogue at once, so one key fewer is typed than in the test above and the
// script must still come out empty.
TEST(LocateFile, SpaceAtThePagePromptStopsWithoutTheClosingPrompt) {
  ManyFilesDoor door;
  door.Type("*.zip\r ");

  areas::LocateFile(door.s);

  std::string expected = OpeningBytes(1) + "*.zip" + kLineEnd + Header(1, "Many");
  for (int n = 1; n <= 18; ++n) expected += FileLine(ManyFilesDoor::Listed(n));
  EXPECT_EQ(door.m.line.sent, expected + kPagePrompt);
  EXPECT_TRUE(door.m.clock.script.empty());
}

// After the pattern come a space, an x and an Enter. The first two are swallowed without echo, and
// Enter alone ends the wait.
TEST(LocateFile, OnlyEnterEndsTheClosingPrompt) {
  AreaDoor door;
  door.PutAreas(OpenAreas(1));
  door.Type("x\r x\r");
  areas::LocateFile(door.s);
  EXPECT_EQ(door.m.line.sent, OpeningBytes(1) + "x" + kLineEnd + Header(1, "Area 1") + kClosing);
  EXPECT_TRUE(door.m.clock.script.empty());
}

// The locator loads the same area table as the download selection but must not disturb a selection
// already made. The marks are set, clear, set: a listing of three open areas that wrote marks
// would set all three and be noticed.
TEST(LocateFile, LeavesTheSelectionAndTheMarksAlone) {
  AreaDoor door;
  door.PutAreas(OpenAreas(3));
  door.m.files.Put("C:\\FILES\\A.ZIP", "a");
  door.s.downloads.areaNumber = 2;
  door.s.downloads.Add("a.zip       ");
  door.s.selectableMarks.resize(3);
  door.s.selectableMarks[0] = true;
  door.s.selectableMarks[2] = true;
  const std::vector<bool> marks = door.s.selectableMarks;
  door.Type("*.zip\r\r");

  areas::LocateFile(door.s);

  EXPECT_EQ(door.s.downloads.areaNumber, 2);
  EXPECT_EQ(door.s.downloads.count, 1);
  EXPECT_EQ(door.s.downloads.Entry(1), "a.zip       ");
  EXPECT_EQ(door.s.selectableMarks, marks);
  EXPECT_EQ(door.s.areas.count, 3);
}

// Dots must not lead to the parent directory, where TOP.ZIP lies, nor match anything in the area
// itself. The area's header still appears. One door serves all three rounds, so each comparison
// starts from the length sent before it.
TEST(LocateFile, PatternsMadeOfDotsListNothing) {
  AreaDoor door;
  door.PutAreas({{.name = "Sub", .path = "C:\\FILES\\SUB"}});
  door.m.files.Put("C:\\FILES\\SUB\\A.ZIP", "a");
  door.m.files.Put("C:\\FILES\\TOP.ZIP", "t");
  for (const std::string pattern : {"..", "*..", "."}) {
    const std::size_t mark = door.m.line.sent.size();
    door.Type(pattern + "\r\r");
    areas::LocateFile(door.s);
    EXPECT_EQ(door.SentSince(mark),
              OpeningBytes(1) + pattern + kLineEnd + Header(1, "Sub") + kClosing)
        << pattern;
  }
}

}  // namespace
}  // namespace taviron::testing
