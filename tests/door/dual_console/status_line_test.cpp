// The four status layouts as exact row-25 cells, their cycling, and the
// in-place refresh of the minutes left.
#include "door/dual_console/status_line.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "tests/support/console_fixtures.h"

namespace taviron::dual_console {
namespace {

using fixtures::ConsoleFixture;

// An expected status row: characters and colour letters (see ColourCode),
// blank in black on grey until items are put on it.
class ExpectedRow {
 public:
  // Columns count from 1, strings from 0. Text and colours are replaced at the same place and
  // length, so the two stay in step; an item must end by column 80, or the row would grow past its
  // 80 cells. A later item covers an earlier one, which the caller layout uses to lay the marker
  // over the city.
  ExpectedRow& Put(int column, const std::string& text, char colour) {
    text_.replace(column - 1, text.size(), text);
    colours_.replace(column - 1, text.size(), std::string(text.size(), colour));
    return *this;
  }
  const std::string& Text() const { return text_; }
  const std::string& Colours() const { return colours_; }

 private:
  std::string text_ = std::string(80, ' ');
  std::string colours_ = std::string(80, 'k');
};

void ExpectRow(const ConsoleFixture& bench, const ExpectedRow& expected) {
  // The whole row is compared, so a stray character or colour between the items fails too.
  EXPECT_EQ(bench.Cells(25, 1, 80), expected.Text());
  EXPECT_EQ(bench.Colours(25, 1, 80), expected.Colours());
}

// Values chosen at the edges of the layouts: names longer than their 35 columns, numbers at the
// top of 16 bits beside a 0, and 13 minutes used of 10 allowed, which leaves -3.
void FillCaller(Session& session) {
  CallerRecord& caller = session.caller;
  caller.userName = "Joseph Alexander Quincy Worthington III";  // 39 characters
  caller.city = "Llanfairpwllgwyngyllgogerychwyrndrobwll";      // 39 characters
  caller.securityLevel = 65535;
  caller.uploadKB = 65535;
  caller.downloadKB = 0;
  caller.uploads = 12;
  caller.downloads = 65535;
  session.config.nodeNumber = "3";
  session.drop.lineSettings = "19200,E,7,1";
  session.drop.portName = "COM2";
  session.clock.minutesAllowed = 10;
  session.clock.minutesUsed = 13;
}

// The layouts in the order F1 shows them.
constexpr StatusLayout kRound[] = {StatusLayout::HotKeys, StatusLayout::Counters,
                                   StatusLayout::LineAndTime, StatusLayout::Caller};

// Shows `layout` by stepping from the one before it in the round.
void Show(ConsoleFixture& bench, StatusLayout layout) {
  const auto at = std::find(std::begin(kRound), std::end(kRound), layout) - std::begin(kRound);
  // ShowStatusLine moves one layout on before it draws, so the one before is set first. Adding 3
  // modulo 4 steps back by one without a negative index: HotKeys at 0 gives 3, Caller.
  bench.s.statusLayout = kRound[(at + 3) % 4];
  ShowStatusLine(bench.s);
  ASSERT_EQ(bench.s.statusLayout, layout);
}

TEST(StatusLine, HotKeyLayout) {
  for (bool wantsChat : {false, true}) {
    ConsoleFixture bench;
    FillCaller(bench.s);
    bench.s.wantsChat = wantsChat;
    Show(bench, StatusLayout::HotKeys);
    ExpectedRow row;
    row.Put(1, " <F1 = Toggle Status Border> <Alt-H = Hang-up User, Return to BBS>", 'k');
    // The marker has 12 characters, so from column 69 it fills the row exactly to column 80.
    if (wantsChat) row.Put(69, " Wants Chat ", 'b');
    ExpectRow(bench, row);
  }
}

TEST(StatusLine, CountersLayout) {
  ConsoleFixture bench;
  FillCaller(bench.s);
  bench.s.wantsChat = true;  // no marker on this layout
  Show(bench, StatusLayout::Counters);
  // The counters are drawn without surrounding blanks, so 0 takes the single column 33.
  ExpectRow(bench, ExpectedRow()
                       .Put(1, "UpLoad Kb: ", 'k')
                       .Put(12, "65535", 'r')
                       .Put(20, "DownLoad Kb: ", 'k')
                       .Put(33, "0", 'r')
                       .Put(41, "UpLoad Tms: ", 'k')
                       .Put(53, "12", 'r')
                       .Put(60, "Download Tms: ", 'k')
                       .Put(74, "65535", 'r'));
}

TEST(StatusLine, LineAndTimeLayout) {
  ConsoleFixture bench;
  FillCaller(bench.s);
  bench.s.wantsChat = true;
  Show(bench, StatusLayout::LineAndTime);
  // The security level and the minutes keep a blank on both sides, or a minus sign in place of the
  // first: " 65535 " fills columns 49 to 55, and -3 is drawn as "-3 " from column 72. No marker is
  // expected here although wantsChat is set.
  ExpectRow(bench, ExpectedRow()
                       .Put(1, "Node: ", 'k')
                       .Put(7, "3", 'r')
                       .Put(11, "\xB3 B,P,DB,SB: ", 'k')
                       .Put(24, "19200,E,7,1", 'r')
                       .Put(37, "\xB3 Sec Level:", 'k')
                       .Put(49, " 65535 ", 'r')
                       .Put(57, "\xB3 ", 'k')
                       .Put(59, "COM2", 'r')
                       .Put(65, "\xB3 Time:", 'k')
                       .Put(72, "-3 ", 'r'));
}

TEST(StatusLine, CallerLayoutWithTheMarkerOverALongCity) {
  for (bool wantsChat : {false, true}) {
    ConsoleFixture bench;
    FillCaller(bench.s);
    bench.s.wantsChat = wantsChat;
    Show(bench, StatusLayout::Caller);
    ExpectedRow row;
    // Name and city are cut to 35 characters: the name fills columns 1 to 35, the bar stands in 36
    // and the city takes 37 to 71.
    row.Put(1, "Joseph Alexander Quincy Worthington", 'r')
        .Put(36, "\xB3", 'k')
        .Put(37, "Llanfairpwllgwyngyllgogerychwyrndro", 'r');
    if (wantsChat) {
      row.Put(69, " Wants Chat ", 'b');
    } else {
      // Columns 69 to 80 are cleared even without the marker, so the last three of the city's 35
      // characters are lost either way.
      row.Put(69, std::string(12, ' '), 'k');
    }
    ExpectRow(bench, row);
  }
}

TEST(StatusLine, EmptyTextsStillDraw) {
  ConsoleFixture bench;
  Show(bench, StatusLayout::Caller);
  // 35 blanks for the name, the bar in column 36, then 44 blanks up to column 80.
  EXPECT_EQ(bench.Cells(25, 1, 80), std::string(35, ' ') + "\xB3" + std::string(44, ' '));
  Show(bench, StatusLayout::LineAndTime);
  EXPECT_EQ(bench.Cells(25, 57, 4), "\xB3   ");
}

TEST(StatusLine, F1CyclesAndRedrawKeepsTheLayout) {
  ConsoleFixture bench;
  FillCaller(bench.s);
  Show(bench, StatusLayout::Counters);
  // Kept from before the round, to show that four steps on the same data come back to an identical
  // row.
  const std::string counters = bench.Cells(25, 1, 80);
  for (StatusLayout expected : {StatusLayout::LineAndTime, StatusLayout::Caller,
                                StatusLayout::HotKeys, StatusLayout::Counters}) {
    ShowStatusLine(bench.s);
    EXPECT_EQ(bench.s.statusLayout, expected);
  }
  EXPECT_EQ(bench.Cells(25, 1, 80), counters);

  for (StatusLayout layout : kRound) {
    Show(bench, layout);
    const std::string drawn = bench.Cells(25, 1, 80);
    bench.m.screen.MoveCursor(25, 1);
    // Overwrites the row, so the comparison below passes only if RedrawStatusLine really draws it
    // again.
    bench.m.screen.Print(std::string(80, '#'));
    RedrawStatusLine(bench.s);
    // Unlike ShowStatusLine, a redraw stays on the current layout.
    EXPECT_EQ(bench.s.statusLayout, layout);
    EXPECT_EQ(bench.Cells(25, 1, 80), drawn) << static_cast<int>(layout);
  }
}

TEST(StatusLine, OutsideTheLayoutsNothingIsDrawn) {
  ConsoleFixture bench;
  ASSERT_EQ(bench.s.statusLayout, StatusLayout::None);
  // Compared afterwards in place of the cells, which were blank from the start and could not show
  // that something blank had been drawn.
  const auto generation = bench.m.screen.Generation();
  ShowStatusLine(bench.s);
  RedrawStatusLine(bench.s);
  EXPECT_EQ(bench.s.statusLayout, StatusLayout::None);
  EXPECT_EQ(bench.m.screen.Generation(), generation);
}

TEST(StatusLine, NeverSentToTheCaller) {
  ConsoleFixture bench;
  FillCaller(bench.s);
  bench.s.statusLayout = StatusLayout::LineAndTime;
  bench.s.clock.minuteChanged = true;
  for (StatusLayout layout : kRound) Show(bench, layout);
  // The loop ended on the Caller layout, in which the refresh does nothing, so the time layout is
  // set again before the call.
  bench.s.statusLayout = StatusLayout::LineAndTime;
  RefreshTimeLeft(bench.s);
  EXPECT_EQ(bench.Sent(), "");
}

TEST(RefreshTimeLeft, RewritesTheMinutesAndRestoresTheScreen) {
  struct Case {
    int left;
    std::string shown;  // from column 72
  } const cases[] = {{9, " 9 "}, {0, " 0 "}, {-4, "-4 "}, {120, " 120 "}};
  for (const Case& c : cases) {
    ConsoleFixture bench;
    FillCaller(bench.s);
    Show(bench, StatusLayout::LineAndTime);
    // FillCaller allows 10 minutes, so the count is worked back from the minutes wanted: 14 used
    // for -4, and -110 for the three-digit 120.
    bench.s.clock.minutesUsed = static_cast<std::int16_t>(10 - c.left);
    bench.s.clock.minuteChanged = true;
    auto& screen = bench.m.screen;
    // A place and colours unlike those of the status row, so that the checks below can tell
    // whether they were put back.
    screen.MoveCursor(12, 34);
    screen.SetColour(14, 1);

    RefreshTimeLeft(bench.s);

    EXPECT_EQ(bench.Cells(25, 72, static_cast<int>(c.shown.size())), c.shown);
    EXPECT_EQ(bench.Colours(25, 72, static_cast<int>(c.shown.size())),
              std::string(c.shown.size(), 'r'));
    // The refresh uses up the flag, so the row is not rewritten until a check sees another minute.
    EXPECT_FALSE(bench.s.clock.minuteChanged);
    EXPECT_EQ(screen.CursorRow(), 12);
    EXPECT_EQ(screen.CursorColumn(), 34);
    EXPECT_EQ(screen.Foreground(), 14);
    EXPECT_EQ(screen.Background(), 1);
  }
}

// Outside the time layout a set flag must stay set, and the unchanged generation shows that the
// screen was left alone. The first case is the right layout without a change.
TEST(RefreshTimeLeft, OnlyInTheTimeLayoutAfterAChange) {
  struct Case {
    StatusLayout layout;
    bool changed;
  } const cases[] = {{StatusLayout::LineAndTime, false},
                     {StatusLayout::HotKeys, true},
                     {StatusLayout::Counters, true},
                     {StatusLayout::Caller, true},
                     {StatusLayout::None, true}};
  for (const Case& c : cases) {
    ConsoleFixture bench;
    bench.s.statusLayout = c.layout;
    bench.s.clock.minuteChanged = c.changed;
    const auto generation = bench.m.screen.Generation();
    RefreshTimeLeft(bench.s);
    EXPECT_EQ(bench.s.clock.minuteChanged, c.changed) << static_cast<int>(c.layout);
    EXPECT_EQ(bench.m.screen.Generation(), generation) << static_cast<int>(c.layout);
  }
}

// After 80 characters the cursor waits past the last column, and the next character belongs on row
// 6. A refresh that brought the cursor back to column 80 itself would let the y overwrite the last
// x.
TEST(RefreshTimeLeft, ACursorPastTheLastColumnStillWraps) {
  ConsoleFixture bench;
  Show(bench, StatusLayout::LineAndTime);
  auto& screen = bench.m.screen;
  screen.SetColour(14, 1);
  screen.MoveCursor(5, 1);
  screen.Print(std::string(80, 'x'));  // the cursor rests past column 80
  bench.s.clock.minuteChanged = true;

  RefreshTimeLeft(bench.s);
  screen.Print("y");

  EXPECT_EQ(bench.Cells(5, 80, 1), "x");
  // The refresh drew in the status colours, so this also shows that the last cell of row 5 was not
  // repainted.
  EXPECT_EQ(screen.At(5, 80).foreground, 14);
  EXPECT_EQ(bench.Cells(6, 1, 1), "y");
  EXPECT_EQ(screen.Foreground(), 14);
}

}  // namespace
}  // namespace taviron::dual_console
