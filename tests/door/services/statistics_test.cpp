// The statistics page: the caller's bytes in their drained groups, the local
// cells and colours, and the numbers in their printed form on both sides.
#include "door/services/statistics.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/caller_fixtures.h"
#include "tests/support/line_bytes.h"

namespace taviron::services {
namespace {

using fixtures::Connected;
using fixtures::kClear;
using fixtures::kLineEnd;
using fixtures::Sgr;
using fixtures::Spied;

// The local screen keeps a colour as one number, where bright is the base colour plus 8: brown 6
// becomes yellow 14. The caller gets the same pair as "33;40" and "33;40;1", so a change of colour
// has to be made here and in Labelled.
constexpr int kBrown = 6;
constexpr int kYellow = 14;

// A label in brown and its value in bright yellow, as the caller receives them.
std::string Labelled(std::string_view label, std::string_view value) {
  // Label and value each carry their own colour sequence, so the split between the arguments must
  // fall exactly where the page changes colour. Text values follow a label ending in ": ", while
  // numbers follow a label ending in ":" because their sign position is already yellow.
  return Sgr("33;40") + std::string(label) + Sgr("33;40;1") + std::string(value) +
         std::string(kLineEnd);
}

// RowText gives the full 80 columns, so an expected row needs its trailing blanks too; this also
// makes leftovers to the right of the text fail a comparison.
std::string Padded(std::string text) {
  text.resize(80, ' ');
  return text;
}

// The minutes allowed stay as the fixture sets them. The page shows allowed minus used, so the 45
// minutes expected below are 60 - 15.
void SetFigures(Session& s) {
  s.caller.uploads = 3;
  s.caller.uploadKB = 120;
  s.caller.downloads = 7;
  s.caller.downloadKB = 4500;
  s.clock.minutesUsed = 15;
}

// DrainGroups cuts the sent bytes at each drain and adds what came after the last one. Five drains
// therefore give six strings, and the empty sixth shows that nothing is left undrained.
TEST(ShowStatistics, SendsTheWholeCopyInFiveDrainedGroups) {
  Connected c;
  SetFigures(c.s);
  c.s.wantsChat = true;
  // The Enter has to be scripted before the call, because ShowStatistics returns only after its
  // closing prompt has been answered.
  c.m.clock.Script({{.line = "\r"}});

  ShowStatistics(c.s);

  const std::string le(kLineEnd);
  const std::vector<std::string> expected = {
      Sgr("33;40") + Sgr("33;40") + std::string(kClear) +  // clear in brown
          Sgr("33;40") + "Statistics on Harbour Lights BBS" + le + le,
      Labelled("User name              : ", "Ann Example") +
          Labelled("City State             : ", "Faro") +
          Labelled("Security Level         :", " 100 ") + le,
      Labelled("Uploads in Times       :", " 3 ") + Labelled("Uploads in KiloBytes   :", " 120 ") +
          le,
      Labelled("Downloads in Times     :", " 7 ") + Labelled("Downloads in KiloBytes :", " 4500 ") +
          le,
      Labelled("Time Left Today        :", " 45 ") +
          Labelled("Chat Status            : ", "Wants to Chat") + Sgr("33;40") + le +
          "Press <ENTER> to continue.\r",  // a single CR ends the prompt
      "",                                  // nothing after the last drain
  };
  EXPECT_EQ(c.m.line.DrainGroups(), expected);
}

// The page stays on the local screen after Enter, so its rows, colours and cursor can be read once
// ShowStatistics has returned.
TEST(ShowStatistics, DrawsTheLocalCopyInBrownAndYellow) {
  Connected c;
  SetFigures(c.s);
  c.s.wantsChat = true;
  c.m.clock.Script({{.line = "\r"}});

  ShowStatistics(c.s);

  const auto& screen = c.m.screen;
  const std::vector<std::string> rows = {
      "Statistics on Harbour Lights BBS",
      "",
      "User name              : Ann Example",
      "City State             : Faro",
      "Security Level         : 100 ",
      "",
      "Uploads in Times       : 3 ",
      "Uploads in KiloBytes   : 120 ",
      "",
      "Downloads in Times     : 7 ",
      "Downloads in KiloBytes : 4500 ",
      "",
      "Time Left Today        : 45 ",
      "Chat Status            : Wants to Chat",
      "",
      "Press <ENTER> to continue.",
  };
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // Screen rows count from 1 and the vector from 0, so the heading at index 0 is compared with
    // row 1.
    const int row = static_cast<int>(i) + 1;
    EXPECT_EQ(screen.RowText(row), Padded(rows[i])) << "row " << row;
  }
  // Labels brown up to their colon or its following space, values yellow.
  EXPECT_EQ(screen.At(1, 1).foreground, kBrown);
  // In row 3 the colon is in column 24 and the space after it, in column 25, still belongs to the
  // brown label. In row 5 the label stops at the colon, so column 25 is already yellow.
  EXPECT_EQ(screen.At(3, 25).foreground, kBrown);
  EXPECT_EQ(screen.At(3, 26).foreground, kYellow);
  EXPECT_EQ(screen.At(5, 24).foreground, kBrown);
  EXPECT_EQ(screen.At(5, 25).foreground, kYellow);  // the sign position
  EXPECT_EQ(screen.At(14, 26).foreground, kYellow);
  EXPECT_EQ(screen.At(16, 1).foreground, kBrown);
  // The prompt is on row 16 and a line end follows the answer, which leaves the cursor at the
  // start of row 17.
  EXPECT_EQ(screen.CursorRow(), 17);
  EXPECT_EQ(screen.CursorColumn(), 1);
}

// The order is observed from inside the line: each send and each drain looks at local row 1, and
// the flag stays set once the heading has been seen there too early.
TEST(ShowStatistics, SendsTheCallersCopyBeforeDrawingTheLocalOne) {
  Spied c;
  bool localDrawnWhileSending = false;
  auto check = [&] {
    if (c.m.screen.RowText(1).starts_with("Statistics on")) localDrawnWhileSending = true;
  };
  c.line.onSend = [&](std::string_view) { check(); };
  c.line.onDrain = check;
  // This Enter comes from the local keyboard, which ends the wait just as one from the caller
  // does.
  c.m.clock.Script({{.keys = {"\r"}}});

  ShowStatistics(c.s);

  EXPECT_FALSE(localDrawnWhileSending);
  // Without this check the flag above would also stay false if the local copy were never drawn at
  // all.
  EXPECT_TRUE(c.m.screen.RowText(1).starts_with("Statistics on Harbour Lights BBS"));
  EXPECT_EQ(c.line.drains.size(), 5u);
}

// Each figure in its printed form: the sign in column 25, the digits from 26,
// one trailing space; the counters are unsigned, the minutes left signed.
struct FigureCase {
  const char* name;
  // A plain function pointer, so the lambdas in the table cannot capture. It runs on a connected
  // session before the page is shown and changes just the field under test.
  void (*set)(Session&);
  // Counted from 1, as on the local screen.
  int row;
  std::string label;
  std::string shown;  // from column 25
};

class Figures : public ::testing::TestWithParam<FigureCase> {};

// The local row is compared over its full width. On the caller's side the search covers the colour
// codes, the text and the line end as one run, so a wrong colour split or a missing trailing space
// fails as well.
TEST_P(Figures, ShowOnBothSides) {
  const FigureCase& f = GetParam();
  Connected c;
  f.set(c.s);
  c.m.clock.Script({{.line = "\r"}});

  ShowStatistics(c.s);

  EXPECT_EQ(c.m.screen.RowText(f.row), Padded(f.label + f.shown));
  EXPECT_NE(c.m.line.sent.find(Labelled(f.label, f.shown)), std::string::npos);
}

// The large values catch a signed 16-bit reading: 65535 would print as -1 and 40000 as -25536. An
// empty name leaves the label alone on its row.
INSTANTIATE_TEST_SUITE_P(
    Cases, Figures,
    ::testing::Values(
        FigureCase{"NegativeMinutesLeft",
                   [](Session& s) {
                     // 10 - 25 = -15: the minus takes the sign position that a blank fills for
                     // other numbers, so the digits still start in column 26.
                     s.clock.minutesAllowed = 10;
                     s.clock.minutesUsed = 25;
                   },
                   13, "Time Left Today        :", "-15 "},
        FigureCase{"ZeroMinutesLeftAfterACharge",
                   [](Session& s) {
                     s.clock.minutesAllowed = 30;
                     s.clock.minutesUsed = 30;
                   },
                   13, "Time Left Today        :", " 0 "},
        FigureCase{"LargestUnsignedUploads", [](Session& s) { s.caller.uploads = 65535; }, 7,
                   "Uploads in Times       :", " 65535 "},
        FigureCase{"LargestUnsignedDownloadKB", [](Session& s) { s.caller.downloadKB = 65535; }, 11,
                   "Downloads in KiloBytes :", " 65535 "},
        FigureCase{"SecurityAbove32767", [](Session& s) { s.caller.securityLevel = 40000; }, 5,
                   "Security Level         :", " 40000 "},
        FigureCase{"NoChatWish", [](Session& s) { s.wantsChat = false; }, 14,
                   "Chat Status            : ", "Do not want Chat"},
        FigureCase{"EmptyName", [](Session& s) { s.caller.userName.clear(); }, 3,
                   "User name              : ", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ShowStatistics, ShowsTheTotalsAsTheyStandEachTime) {
  Connected c;
  SetFigures(c.s);
  // One Enter for each of the two visits.
  c.m.clock.Script({{.line = "\r"}, {.line = "\r"}});
  ShowStatistics(c.s);

  // What the transfer accounting changes between two visits.
  c.s.caller.downloads += 2;
  c.s.caller.downloadKB += 350;
  // 27 minutes are now used, so 60 - 27 = 33 are left; the downloads become 7 + 2 = 9 and their
  // kilobytes 4500 + 350 = 4850.
  c.s.clock.minutesUsed += 12;
  // Emptied so that the searches below see the bytes of the second visit alone.
  c.m.line.sent.clear();
  c.m.line.drains.clear();
  ShowStatistics(c.s);

  EXPECT_EQ(c.m.screen.RowText(10), Padded("Downloads in Times     : 9 "));
  EXPECT_EQ(c.m.screen.RowText(11), Padded("Downloads in KiloBytes : 4850 "));
  EXPECT_EQ(c.m.screen.RowText(13), Padded("Time Left Today        : 33 "));
  EXPECT_EQ(c.m.screen.RowText(8), Padded("Uploads in KiloBytes   : 120 "));
  const std::string& sent = c.m.line.sent;
  EXPECT_NE(sent.find(Labelled("Downloads in Times     :", " 9 ")), std::string::npos);
  EXPECT_NE(sent.find(Labelled("Downloads in KiloBytes :", " 4850 ")), std::string::npos);
  EXPECT_NE(sent.find(Labelled("Time Left Today        :", " 33 ")), std::string::npos);
}

TEST(ShowStatistics, InLocalModeSendsNothingAndDrawsTheLocalCopy) {
  Connected c(/*remote=*/false);
  c.m.line.incoming.push_back('\r');  // never read in local mode
  c.m.clock.Script({{.keys = {"\r"}}});

  ShowStatistics(c.s);

  EXPECT_TRUE(c.m.line.sent.empty());
  EXPECT_TRUE(c.m.line.drains.empty());
  // The byte put there beforehand is still waiting, so the Enter that ended the page came from the
  // keyboard.
  EXPECT_EQ(c.m.line.incoming.size(), 1u);
  EXPECT_EQ(c.m.screen.RowText(3), Padded("User name              : Ann Example"));
  EXPECT_EQ(c.m.screen.RowText(16), Padded("Press <ENTER> to continue."));
}

TEST(ShowStatistics, WaitsForEnterOnlyAndKeepsTheStatusLayout) {
  for (StatusLayout layout : {StatusLayout::HotKeys, StatusLayout::Counters,
                              StatusLayout::LineAndTime, StatusLayout::Caller}) {
    const int mode = static_cast<int>(layout);
    Connected c;
    c.s.statusLayout = layout;
    // A space from the caller and a letter from the local keyboard come before the Enter. If
    // either ended the wait, fewer than three waits would be recorded and steps would remain in
    // the script.
    c.m.clock.Script({{.line = " "}, {.keys = {"x"}}, {.line = "\r"}});

    ShowStatistics(c.s);

    EXPECT_EQ(c.m.clock.waitTimeouts.size(), 3u) << "layout " << mode;
    EXPECT_TRUE(c.m.clock.script.empty()) << "layout " << mode;
    EXPECT_EQ(c.s.statusLayout, layout);
  }
}

}  // namespace
}  // namespace taviron::services
