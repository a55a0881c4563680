// Whole download-selection dialogues over the fake machine: the caller's bytes,
// the local cells and the DownloadList they leave.
#include "door/areas/select_downloads.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/area_fixtures.h"
#include "tests/support/line_bytes.h"

namespace taviron::testing {
namespace {

using fixtures::AreaDoor;
using fixtures::AreaRecord;
using fixtures::Esc;
using fixtures::Goto;
using fixtures::kAreaFile;
using fixtures::kLineEnd;
using fixtures::OpenAreas;
using fixtures::Padded;
using fixtures::Sgr;
using fixtures::Spaces;

// The waiting text is 61 characters long, and both rows are blanked with 61 spaces from column 3
// instead of clearing the screen again. The final line end puts the first listed area on row 2.
std::string OpeningBytes(int found) {
  return Sgr("31;40;1") + Esc("2J") + Sgr("31;40;1") + Goto(1, 3) +
         "Wait, reading FLSEARCH.BBS for fileareas and user security..." + Goto(2, 3) + "Found " +
         std::to_string(found) + " areas!" + Sgr("33;40;1") + Goto(1, 3) + Spaces(61) + Goto(2, 3) +
         Spaces(61) + Goto(1, 3) + kLineEnd;
}

// Takes one row, without the blank line that the locator puts before its headers. The number keeps
// seven columns, so names start in column 8.
std::string AreaLine(int number, const std::string& name) {
  return Sgr("33;40;1") + Padded(std::to_string(number), 7) + Sgr("34;40") + Padded(name, 60) +
         kLineEnd;
}

const std::string kPagePrompt =
    Sgr("33;40") + "Press <ENTER> to continue, <SPACE> to stop." + kLineEnd;

// The area prompt and the start of the line editor.
const std::string kAreaPrompt =
    Sgr("34;40;1") + kLineEnd + "Select area to download from:" + kLineEnd + Sgr("33;40");

// The first line end closes the row with the typed area number and the second leaves a blank row.
// The limit shown is the table capacity, which also bounds the number of file names.
std::string FilePrompt(int capacity) {
  return kLineEnd + kLineEnd + Sgr("33;40;1") +
         "Enter file name(s) to Download from the selected area...(max " +
         std::to_string(capacity) + ")" + kLineEnd + "Press Enter on an empty line to save files." +
         kLineEnd;
}

// The line editor starting on a new entry.
const std::string kEntryStart = Sgr("33;40");

// The row is blanked over 32 columns to remove the typed entry, then filled again: the name from
// column 4 and the total from column 22. The line end moves to the next row, where the following
// entry is typed.
std::string SizeLine(int row, const std::string& shown, const std::string& total) {
  return Goto(row, 1) + Spaces(32) + Sgr("33;40;1") + Goto(row, 4) + Padded(shown, 12) +
         Sgr("34;40;1") + Goto(row, 22) + total + kLineEnd + Sgr("33;40;1");
}

// Ends with the cursor back in column 1 of the same row, so the next attempt doesn't use up a new
// one.
std::string NotFound(int row) {
  return "\a" + Goto(row, 1) + Spaces(22) + Goto(row, 1);
}

// One open area over C:\FILES; its first file entry is typed on row 9
// (list on row 2, prompt rows 3 to 8).
constexpr int kFirstEntryRow = 9;

// The sizes all differ, so a total tells which files were counted: *.zip must give 100 + 200 =
// 300, and 700 would mean that C:\OTHER was taken in as well.
struct OneAreaDoor : AreaDoor {
  explicit OneAreaDoor(int capacity = 200) : AreaDoor(capacity) {
    PutAreas({{.name = "Zip files", .path = "C:\\FILES\\"}});
    m.files.Put("C:\\FILES\\A.ZIP", std::string(100, 'a'));
    m.files.Put("C:\\FILES\\B.ZIP", std::string(200, 'b'));
    m.files.Put("C:\\FILES\\C.TXT", std::string(50, 'c'));
    m.files.Put("C:\\OTHER\\D.ZIP", std::string(400, 'd'));
  }
  // Everything up to the echo of the area number "1".
  static std::string UpToAreaChoice() {
    return OpeningBytes(1) + AreaLine(1, "Zip files") + kAreaPrompt + "1";
  }
};

// The earlier count of 2 has to be cleared even though no area can be chosen, or the old names
// would pass for a new selection. The number typed is stored all the same. With no list the area
// prompt moves up: text on row 3, number on row 4.
TEST(SelectDownloads, NoAreasShowsFoundZeroAndRefusesAnyNumber) {
  AreaDoor door;
  door.m.files.Put(kAreaFile, "");
  door.s.statusLayout = StatusLayout::HotKeys;
  door.s.downloads.count = 2;
  door.Type("1\r");

  areas::SelectDownloads(door.s);

  EXPECT_EQ(door.m.line.sent, OpeningBytes(0) + kAreaPrompt + "1");
  EXPECT_EQ(door.s.downloads.count, 0);
  EXPECT_EQ(door.s.downloads.areaNumber, 1);
  EXPECT_EQ(door.m.screen.RowText(1), Spaces(80));
  EXPECT_EQ(door.m.screen.RowText(2), Spaces(80));
  EXPECT_EQ(door.Cells(3, 1, 30), "Select area to download from: ");
  EXPECT_EQ(door.Foreground(3, 1), 9);
  EXPECT_EQ(door.Cells(4, 1, 2), "1 ");
  // The status line is drawn again in the layout it had.
  EXPECT_EQ(door.s.statusLayout, StatusLayout::HotKeys);
  EXPECT_EQ(door.Cells(25, 1, 29), " <F1 = Toggle Status Border> ");
  EXPECT_TRUE(door.m.clock.script.empty());
}

struct RefusalCase {
  const char* what;
  std::string typed;
  int areaNumber;
};

class RefusedAreaTest : public ::testing::TestWithParam<RefusalCase> {};

// A refusal sends nothing after the echo: no bell, no message and no pause. The typed number still
// ends up in areaNumber, so the count of 0, not the number, tells a refusal from a selection. Area
// 3 is left out of the list, and the others keep their own numbers.
TEST_P(RefusedAreaTest, ReturnsSilentlyWithAnEmptyList) {
  AreaDoor door(10);
  door.PutAreas({{.name = "One", .path = "C:\\FILES"},
                 {.name = "Two", .path = "C:\\FILES"},
                 {.name = "Sysop only", .path = "C:\\FILES", .security = 500},
                 {.name = "Four", .path = "C:\\FILES"}});
  door.m.files.Put("C:\\FILES\\A.ZIP", "a");
  door.s.downloads.count = 2;  // an earlier selection, discarded
  door.Type(GetParam().typed + "\r");

  areas::SelectDownloads(door.s);

  const std::string expected = OpeningBytes(4) + AreaLine(1, "One") + AreaLine(2, "Two") +
                               AreaLine(4, "Four") + kAreaPrompt + GetParam().typed;
  EXPECT_EQ(door.m.line.sent, expected);
  EXPECT_EQ(door.s.downloads.count, 0);
  EXPECT_EQ(door.s.downloads.areaNumber, GetParam().areaNumber);
  EXPECT_TRUE(door.m.clock.script.empty());
  EXPECT_TRUE(door.m.clock.sleeps.empty());
}

// With four areas and a capacity of 10, the numbers 5, 11 and 9999 go past the count, the capacity
// and far beyond, and must be refused without looking up a row or mark that isn't there.
INSTANTIATE_TEST_SUITE_P(Numbers, RefusedAreaTest,
                         ::testing::Values(RefusalCase{"empty", "", 0}, RefusalCase{"zero", "0", 0},
                                           RefusalCase{"fourZeros", "0000", 0},
                                           RefusalCase{"existsButNotListed", "3", 3},
                                           RefusalCase{"aboveCount", "5", 5},
                                           RefusalCase{"aboveCapacity", "11", 11},
                                           RefusalCase{"farAboveCapacity", "9999", 9999}),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(SelectDownloads, PagePromptAfterTheTwentiethListedArea) {
  // 26 records, area 5 refused: 25 listed, the 20th of them is area 21.
  std::vector<AreaRecord> records = OpenAreas(26);
  records[4].security = 500;
  AreaDoor door;
  door.PutAreas(records);
  std::vector<std::string> rowsAtFirstWait;
  // Copies the screen at the first wait for a key, which is the page prompt; by the end of the
  // dialogue later output has changed it. Further waits return early and keep that first copy.
  door.m.clock.onWait = [&] {
    if (!rowsAtFirstWait.empty()) return;
    for (int row = 1; row <= 25; ++row) rowsAtFirstWait.push_back(door.m.screen.RowText(row));
  };
  door.Type("\r\r");  // Enter at the page prompt, then nothing at the area prompt

  areas::SelectDownloads(door.s);

  std::string expected = OpeningBytes(26);
  for (int n = 1; n <= 21; ++n)
    if (n != 5) expected += AreaLine(n, "Area " + std::to_string(n));
  expected += kPagePrompt;
  for (int n = 22; n <= 26; ++n) expected += AreaLine(n, "Area " + std::to_string(n));
  expected += kAreaPrompt;
  EXPECT_EQ(door.m.line.sent, expected);

  ASSERT_EQ(rowsAtFirstWait.size(), 25u);
  // The copied rows count from 0, so index 1 is screen row 2. Area 6 stands on row 6, directly
  // below area 4, because the refused area 5 leaves no gap.
  EXPECT_EQ(rowsAtFirstWait[1], Padded("1      Area 1", 80));
  EXPECT_EQ(rowsAtFirstWait[5], Padded("6      Area 6", 80));
  EXPECT_EQ(rowsAtFirstWait[20], Padded("21     Area 21", 80));
  EXPECT_EQ(rowsAtFirstWait[21], Padded("Press <ENTER> to continue, <SPACE> to stop.", 80));
  // Marks count from 0 as well: index 4 is area 5, refused, and index 25 is area 26, listed after
  // the prompt.
  EXPECT_EQ(door.s.selectableMarks[4], false);
  EXPECT_EQ(door.s.selectableMarks[25], true);
}

// The prompt comes after the twentieth line even when no area follows, so the first Enter goes to
// it and the second to the area prompt.
TEST(SelectDownloads, ExactlyTwentyAreasPromptThenAreaPrompt) {
  AreaDoor door;
  door.PutAreas(OpenAreas(20));
  door.Type("\r\r");

  areas::SelectDownloads(door.s);

  std::string expected = OpeningBytes(20);
  for (int n = 1; n <= 20; ++n) expected += AreaLine(n, "Area " + std::to_string(n));
  expected += kPagePrompt + kAreaPrompt;
  EXPECT_EQ(door.m.line.sent, expected);
  EXPECT_TRUE(door.m.clock.script.empty());
}

// The empty name is padded like any other, so the colour change and the 60 columns are still sent.
TEST(SelectDownloads, AreaNameOfLengthZeroListsAsSixtySpaces) {
  AreaDoor door;
  door.PutAreas({{.name = "", .path = "C:\\FILES"}});
  door.Type("\r");
  areas::SelectDownloads(door.s);
  EXPECT_EQ(door.m.line.sent, OpeningBytes(1) + AreaLine(1, "") + kAreaPrompt);
  EXPECT_EQ(door.m.screen.RowText(2), Padded("1", 80));
}

TEST(SelectDownloads, AfterSpaceOnlyAreasListedEarlierInTheSessionCanBeChosen) {
  AreaDoor door;
  door.PutAreas(OpenAreas(25));
  door.m.files.Put("C:\\FILES\\A.ZIP", "a");

  // A first listing runs to the end and marks all 25 areas.
  door.Type("\r\r");
  areas::SelectDownloads(door.s);
  // Marks exist for the areas loaded; past them no area was ever listed.
  ASSERT_EQ(door.s.selectableMarks, std::vector<bool>(25, true));

  // Space stops the second listing after area 20; area 22 keeps its mark.
  std::size_t mark = door.m.line.sent.size();
  // Space stops the listing, not the dialogue: unlike in the locator, the area prompt follows.
  // After it come the area number, one name and the empty line that ends the entry.
  door.Type(" 22\ra.zip\r\r");
  areas::SelectDownloads(door.s);
  std::string second = door.SentSince(mark);
  EXPECT_EQ(second.find(AreaLine(21, "Area 21")), std::string::npos);
  EXPECT_NE(second.find(kPagePrompt + kAreaPrompt + "22" + FilePrompt(200)), std::string::npos);
  EXPECT_EQ(door.s.downloads.areaNumber, 22);
  ASSERT_EQ(door.s.downloads.count, 1);
  EXPECT_EQ(door.s.downloads.Entry(1), "a.zip       ");

  // An area whose level was raised since its mark was set is chosen, but no
  // name in it is found.
  std::vector<AreaRecord> raised = OpenAreas(25);
  // Index 21 is area 22. The stopped listing never reaches it, so its old mark still lets it be
  // chosen; access is tested again when a name is looked up, and that is what keeps the list
  // empty.
  raised[21].security = 500;
  door.PutAreas(raised);
  mark = door.m.line.sent.size();
  door.Type(" 22\ra.zip\r\r");
  areas::SelectDownloads(door.s);
  // The listing has scrolled the screen: the entry is typed on row 24.
  EXPECT_NE(door.SentSince(mark).find("a.zip" + NotFound(24)), std::string::npos);
  EXPECT_EQ(door.s.downloads.count, 0);
}

// In a new session no area has a mark yet. Stopping after area 20 leaves 22 without one, although
// the area is open and within the count.
TEST(SelectDownloads, AreaBeyondTheStopIsRefusedWithoutAnEarlierListing) {
  AreaDoor door;
  door.PutAreas(OpenAreas(25));
  door.m.files.Put("C:\\FILES\\A.ZIP", "a");
  door.Type(" 22\r");
  areas::SelectDownloads(door.s);
  EXPECT_EQ(door.m.line.sent.find("Enter file name"), std::string::npos);
  EXPECT_EQ(door.s.downloads.count, 0);
  EXPECT_TRUE(door.m.clock.script.empty());
}

TEST(SelectDownloads, AListingClearsTheMarkOfAnAreaNoLongerAccessible) {
  AreaDoor door;
  door.PutAreas(OpenAreas(3));
  door.Type("\r");
  areas::SelectDownloads(door.s);
  ASSERT_TRUE(door.s.selectableMarks[1]);

  std::vector<AreaRecord> records = OpenAreas(3);
  // The second byte is flag set 2, and 0x04 is its flag 3, which the caller doesn't hold. The new
  // listing reaches this area and refuses it, so the mark from the first listing must be taken
  // away, not just left alone.
  records[1].flags = {0, 0x04, 0, 0};
  door.PutAreas(records);
  door.Type("2\r");
  areas::SelectDownloads(door.s);
  EXPECT_FALSE(door.s.selectableMarks[1]);
  EXPECT_EQ(door.m.line.sent.find("Enter file name"), std::string::npos);
}

// The name is shown in capitals but stored as typed, padded to 12 characters, with the pattern
// kept as one entry and not expanded into its two files. The local run must give the same screen
// and list while sending nothing down the line.
TEST(SelectDownloads, PatternShowsItsNameInCapitalsAndTheTotalOfItsFiles) {
  for (const bool remote : {true, false}) {
    SCOPED_TRACE(remote ? "remote" : "local");
    OneAreaDoor door;
    door.s.remoteMode = remote;
    if (remote) {
      door.Type("1\r*.zip\r\r");
    } else {
      door.m.clock.Script(fake::TypedLocally({"1", "\r", "*", ".", "z", "i", "p", "\r", "\r"}));
    }

    areas::SelectDownloads(door.s);

    if (remote) {
      EXPECT_EQ(door.m.line.sent, OneAreaDoor::UpToAreaChoice() + FilePrompt(200) + kEntryStart +
                                      "*.zip" + SizeLine(kFirstEntryRow, "*.ZIP", "300") +
                                      kEntryStart);
    } else {
      EXPECT_EQ(door.m.line.sent, "");
    }
    const int row = kFirstEntryRow;
    EXPECT_EQ(door.Cells(row - 2, 1, 65),
              "Enter file name(s) to Download from the selected area...(max 200)");
    EXPECT_EQ(door.Cells(row - 1, 1, 43), "Press Enter on an empty line to save files.");
    EXPECT_EQ(door.Cells(row, 1, 25), Padded("   *.ZIP", 21) + "300 ");
    EXPECT_EQ(door.Foreground(row, 4), 14);
    EXPECT_EQ(door.Foreground(row, 22), 9);
    // The cursor waits on the row below the size line, where the empty last entry was typed.
    EXPECT_EQ(door.m.screen.CursorRow(), row + 1);
    EXPECT_EQ(door.s.downloads.areaNumber, 1);
    ASSERT_EQ(door.s.downloads.count, 1);
    EXPECT_EQ(door.s.downloads.Entry(1), "*.zip       ");
  }
}

TEST(SelectDownloads, MissingNameRingsBlanksTheRowAndAsksAgainOnIt) {
  OneAreaDoor door;
  // The entry row as the line editor finds it after the pause.
  std::string rowAfterPause;
  std::size_t waitsBeforePause = 0;
  // The first call after a sleep is on record notes the number of waits so far. A later call with
  // more waits than that belongs to the line editor again, and copies the entry row. This has to
  // be caught in passing, because a.zip is then typed on the same row and covers the blank.
  door.m.clock.onWait = [&] {
    auto& clock = door.m.clock;
    if (clock.sleeps.empty() || !rowAfterPause.empty()) return;
    if (waitsBeforePause == 0) {
      waitsBeforePause = clock.waitTimeouts.size();
    } else if (clock.waitTimeouts.size() > waitsBeforePause) {
      rowAfterPause = door.m.screen.RowText(kFirstEntryRow);
    }
  };
  door.Type("1\rnothere.zip\ra.zip\r\r");

  areas::SelectDownloads(door.s);

  EXPECT_EQ(door.m.line.sent, OneAreaDoor::UpToAreaChoice() + FilePrompt(200) + kEntryStart +
                                  "nothere.zip" + NotFound(kFirstEntryRow) + kEntryStart + "a.zip" +
                                  SizeLine(kFirstEntryRow, "A.ZIP", "100") + kEntryStart);
  // One missing name costs one pause of 1. The bell goes to the caller as a byte in the line, and
  // the local beeper stays silent.
  EXPECT_EQ(door.m.clock.sleeps, std::vector<double>{1});
  EXPECT_EQ(door.m.beeper.beeps, 0);
  EXPECT_EQ(rowAfterPause, Spaces(80));
  EXPECT_EQ(door.Cells(kFirstEntryRow, 1, 25), Padded("   A.ZIP", 21) + "100 ");
  ASSERT_EQ(door.s.downloads.count, 1);
  EXPECT_EQ(door.s.downloads.Entry(1), "a.zip       ");
}

// Reaching the capacity ends the entry without another prompt, so the expected bytes stop after
// the third size line with no new entry start. A name given twice is stored twice and uses up two
// of the three places.
TEST(SelectDownloads, EntryEndsByItselfAtCapacityAndKeepsDuplicates) {
  OneAreaDoor door(3);
  door.Type("1\ra.zip\ra.zip\rb.zip\r");  // no empty line: the third name ends it

  areas::SelectDownloads(door.s);

  const std::string expected = OneAreaDoor::UpToAreaChoice() + FilePrompt(3) + kEntryStart +
                               "a.zip" + SizeLine(kFirstEntryRow, "A.ZIP", "100") + kEntryStart +
                               "a.zip" + SizeLine(kFirstEntryRow + 1, "A.ZIP", "100") +
                               kEntryStart + "b.zip" + SizeLine(kFirstEntryRow + 2, "B.ZIP", "200");
  EXPECT_EQ(door.m.line.sent, expected);
  ASSERT_EQ(door.s.downloads.count, 3);
  EXPECT_EQ(door.s.downloads.Entry(1), "a.zip       ");
  EXPECT_EQ(door.s.downloads.Entry(2), "a.zip       ");
  EXPECT_EQ(door.s.downloads.Entry(3), "b.zip       ");
  EXPECT_TRUE(door.m.clock.script.empty());
}

// The two files add up to 12,345,678 bytes. The total is shown with seven significant digits, so
// 1.2345678 is rounded to 1.234568 and the exponent 07 follows.
TEST(SelectDownloads, LargeTotalTakesTheExponentForm) {
  OneAreaDoor door;
  door.m.files.Put("C:\\FILES\\BIG1.DAT", std::string(12'000'000, 'x'));
  door.m.files.Put("C:\\FILES\\BIG2.DAT", std::string(345'678, 'y'));
  door.Type("1\rbig*.dat\r\r");

  areas::SelectDownloads(door.s);

  EXPECT_NE(door.m.line.sent.find(SizeLine(kFirstEntryRow, "BIG*.DAT", "1.234568E+07")),
            std::string::npos);
  EXPECT_EQ(door.Cells(kFirstEntryRow, 22, 13), "1.234568E+07 ");
}

// The sizes 10, 20, 40 and 80 make each wrong total recognisable: taking in the subdirectory would
// give 30, the parent's TOP.ZIP 50. The right total for *.* is 10, for A.ZIP alone.
TEST(SelectDownloads, NamesNeverReachBeyondTheAreaDirectory) {
  AreaDoor door;
  door.PutAreas({{.name = "Sub", .path = "C:\\FILES\\SUB"}});
  door.m.files.Put("C:\\FILES\\SUB\\A.ZIP", std::string(10, 'a'));
  door.m.files.Put("C:\\FILES\\SUB\\DEEP\\B.ZIP", std::string(20, 'b'));
  door.m.files.Put("C:\\FILES\\TOP.ZIP", std::string(40, 't'));
  door.m.files.Put("C:\\SECRET", std::string(80, 's'));
  // Dots alone, dots after a star, and a wildcard that would take in the
  // subdirectory's files if it were searched too.
  door.Type("1\r..\r*..\r...\r.\r*.*\r\r");

  areas::SelectDownloads(door.s);

  // One pause for each of the four names made of dots. As each failure keeps its row, *.* is still
  // typed on the first entry row, where its size line is looked for.
  EXPECT_EQ(door.m.clock.sleeps.size(), 4u);
  ASSERT_EQ(door.s.downloads.count, 1);
  EXPECT_EQ(door.s.downloads.Entry(1), "*.*         ");
  EXPECT_NE(door.m.line.sent.find(SizeLine(kFirstEntryRow, "*.*", "10")), std::string::npos);
}

}  // namespace
}  // namespace taviron::testing
