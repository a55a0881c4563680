// The main menu: the exact bytes of its drawing, the local-only box, and
// the dispatch of items and hot keys, over the door's own table of items.
#include "door/control/main_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/dual_console/console.h"
#include "tests/door/control/menu_bytes.h"
#include "tests/support/menu_fixtures.h"
#include "tests/support/session_fixtures.h"

namespace taviron::control {
namespace {

using expected::MenuBytes;

struct MenuFixture : fixtures::SessionFixture {
  explicit MenuFixture(bool remote) : SessionFixture(remote) {
    // The status line shows the user name in one of its layouts, and the F1 test looks for it
    // there.
    s.caller.userName = "Jane Doe";
    s.caller.city = "Springfield";
  }
  // Runs the menu until it ends the session; the reason it ended with.
  EndReason Run(const MenuItems& items = fixtures::DoorMenu()) {
    // MainMenu has to leave by throwing, as there is no value to return after it. Only
    // SessionEnded is caught, so an exhausted script still fails the test that caused it.
    try {
      MainMenu(s, items);
    } catch (const SessionEnded& end) {
      return end.reason;
    }
  }
};

TEST(DrawMainMenu, RemoteCallerReceivesTheMenuAndNothingOfTheBox) {
  MenuFixture f(true);
  DrawMainMenu(f.s, fixtures::DoorMenu());
  EXPECT_EQ(f.m.line.sent, MenuBytes());
  EXPECT_TRUE(f.m.clock.sleeps.empty());
}

TEST(DrawMainMenu, LocalScreenShowsTheMenuWithTheHotKeyLine) {
  MenuFixture f(true);
  DrawMainMenu(f.s, fixtures::DoorMenu());
  const auto& screen = f.m.screen;
  EXPECT_EQ(f.s.screenTag, ScreenTag::MainMenu);
  EXPECT_EQ(f.s.statusLayout, StatusLayout::HotKeys);
  for (int column = 1; column <= 80; ++column) {
    // Black on cyan across all 80 columns, because the title is sent with 30 blanks on either side
    // of its 20 characters.
    EXPECT_EQ(screen.At(1, column).foreground, 0);
    EXPECT_EQ(screen.At(1, column).background, 3);
  }
  EXPECT_EQ(screen.RowText(1).substr(30, 20), "Taviron Menu Program");
  // RowText counts from 0 and At from 1, so offset 9 is column 10, where the brackets begin.
  EXPECT_EQ(screen.RowText(6).substr(9, 47), "<1> Select files from available file areas (DL)");
  // The three parts of an item have their own colours: green brackets, a yellow digit and bright
  // red text.
  EXPECT_EQ(screen.At(6, 10).foreground, 2);
  EXPECT_EQ(screen.At(6, 11).foreground, 14);
  EXPECT_EQ(screen.At(6, 14).foreground, 12);
  EXPECT_EQ(screen.RowText(18).substr(9, 17), "<7> Return to BBS");
  EXPECT_EQ(screen.RowText(25).substr(0, 29), " <F1 = Toggle Status Border> ");
  // The box came and went: the cells under it show the menu again.
  EXPECT_EQ(screen.At(5, 17).character, ' ');
  // The text starts in column 14, so column 17 holds the fourth letter of "Select". A box left
  // standing would show its frame or notice here.
  EXPECT_EQ(screen.At(6, 17).character, 'e');
  EXPECT_EQ(screen.At(6, 17).foreground, 12);
}

TEST(DrawMainMenu, LocalModeShowsTheNoticeInTheBoxForTwoSeconds) {
  MenuFixture f(false);
  platform::ScreenModel during;
  // Copies the screen at the pause, the one moment the box is visible. By the time DrawMainMenu
  // returns, the box is gone again.
  f.m.clock.onWait = [&] { during = f.m.screen; };
  DrawMainMenu(f.s, fixtures::DoorMenu());
  EXPECT_EQ(f.m.clock.sleeps, std::vector<double>{2});
  EXPECT_TRUE(f.m.line.sent.empty());

  // A single-line frame in code page 437 from column 17 to 63 on rows 5 to 7,
  // the notice inside it.
  const auto cells = [&during](int row) {
    std::string text;
    for (int column = 17; column <= 63; ++column) {
      // Frame characters lie above 127, so each cell is cast to char to compare with the escapes
      // in the expected strings.
      text += static_cast<char>(during.At(row, column).character);
    }
    return text;
  };
  const std::string notice = "Working in local mode, no baud identified!";
  // Columns 17 to 63 are 47 cells: two corners and 45 dashes. On the middle row it is two frame
  // bars, three blanks and the 42 characters of the notice.
  EXPECT_EQ(cells(5), "\xDA" + std::string(45, '\xC4') + "\xBF");
  EXPECT_EQ(cells(6), "\xB3 " + notice + "  \xB3");
  EXPECT_EQ(cells(7), "\xC0" + std::string(45, '\xC4') + "\xD9");
  EXPECT_EQ(during.At(5, 17).foreground, 11);
  EXPECT_EQ(during.At(5, 17).background, 1);
  EXPECT_EQ(during.At(6, 18).background, 3);
  EXPECT_EQ(during.At(6, 19).foreground, 0);
  EXPECT_EQ(during.At(6, 19).background, 3);
  // The shadow darkens two columns right of the box from its second row and
  // the row below it from its third column, and nothing beyond.
  for (int row = 6; row <= 8; ++row) {
    EXPECT_EQ(during.At(row, 64).foreground, 8) << row;
    EXPECT_EQ(during.At(row, 65).foreground, 8) << row;
  }
  EXPECT_EQ(during.At(8, 19).foreground, 8);
  // This and the next two lines check the cells just outside the shadow, so one that is too wide
  // or starts too early fails.
  EXPECT_NE(during.At(8, 18).foreground, 8);
  EXPECT_NE(during.At(5, 64).foreground, 8);
  EXPECT_NE(during.At(6, 66).foreground, 8);

  EXPECT_EQ(f.m.screen.At(5, 17).character, ' ');
  EXPECT_EQ(f.m.screen.RowText(6).substr(9, 5), "<1> S");
}

TEST(MainMenu, SevenFromEitherSideEndsNormally) {
  for (bool fromCaller : {true, false}) {
    MenuFixture f(true);
    f.m.clock.Script({fromCaller ? fake::InputStep{.line = "7"} : fake::InputStep{.keys = {"7"}}});
    EXPECT_EQ(f.Run(), EndReason::NormalEnd) << "from caller " << fromCaller;
  }
}

TEST(MainMenu, AltHFromTheKeyboardHangsUpButNotFromTheLine) {
  MenuFixture f(true);
  // A DOS keyboard gives Alt-H as a zero byte followed by scan code 35, which is the character
  // '#'. The same two bytes from the caller must not hang up. Only the key pressed locally does.
  f.m.clock.Script({{.line = std::string(1, '\0')}, {.line = "#"}, {.keys = {fake::kAltH}}});
  EXPECT_EQ(f.Run(), EndReason::SysopHangUp);
  EXPECT_EQ(f.m.line.sent, MenuBytes());
}

TEST(MainMenu, UnlistedKeysAndMissingItemsChangeNothing) {
  MenuFixture f(true);
  // The digits 1 to 6 are listed in the menu but have no operation here, and the other characters
  // are not listed at all. Neither kind may cause a redraw.
  std::vector<fake::InputStep> steps = fake::TypedByCaller("Y89 0a123456");
  steps.push_back({.keys = {"7"}});
  f.m.clock.Script(steps);
  EXPECT_EQ(f.Run(), EndReason::NormalEnd);
  EXPECT_EQ(f.m.line.sent, MenuBytes());
}

TEST(MainMenu, F1CyclesTheStatusLineWithoutRedrawing) {
  MenuFixture f(true);
  std::vector<std::string> rows;
  // Runs at each wait for input, so rows[0] is the status line before the first F1 and rows[n] the
  // one after the nth.
  f.m.clock.onWait = [&] { rows.push_back(f.m.screen.RowText(25)); };
  f.m.clock.Script(fake::TypedLocally({fake::kF1, fake::kF1, fake::kF1, fake::kF1, "7"}));
  EXPECT_EQ(f.Run(), EndReason::NormalEnd);
  // An ASSERT, because the lines below index into the vector.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1].substr(0, 11), "UpLoad Kb: ");
  EXPECT_EQ(rows[2].substr(0, 6), "Node: ");
  EXPECT_EQ(rows[3].substr(0, 8), "Jane Doe");
  // There are four layouts, so the fourth F1 comes back to the first.
  EXPECT_EQ(rows[4], rows[0]);
  EXPECT_EQ(f.m.line.sent, MenuBytes());
}

TEST(MainMenu, ItemsRunTheirOperationAndRedrawAllButTheYell) {
  struct Item {
    char key;
    bool redraws;
  };
  const Item items[] = {{'1', true}, {'2', true}, {'3', false},
                        {'4', true}, {'5', true}, {'6', true}};
  for (const Item& item : items) {
    MenuFixture f(true);
    int runs = 0;
    const auto operation = [&runs](Session& s) {
      ++runs;
      // The marker shows in the sent bytes whether the second menu comes after the operation, and
      // that nothing else was sent.
      dual_console::Send(s, "<op>");
    };
    f.m.clock.Script({{.line = std::string(1, item.key)}, {.line = "7"}});
    EXPECT_EQ(f.Run(fixtures::DoorMenu({{item.key, operation}})), EndReason::NormalEnd) << item.key;
    EXPECT_EQ(runs, 1) << item.key;
    EXPECT_EQ(f.m.line.sent, MenuBytes() + "<op>" + (item.redraws ? MenuBytes() : "")) << item.key;
  }
}

TEST(MainMenu, CallerHasTheWholeMenuWheneverTheDoorWaits) {
  MenuFixture f(true);
  std::vector<bool> allGoneOut;
  f.m.clock.onWait = [&] {
    // The last drain must have happened with as many bytes sent as there are now. Anything sent
    // after it would make the two numbers differ.
    allGoneOut.push_back(!f.m.line.drains.empty() &&
                         f.m.line.drains.back() == f.m.line.sent.size());
  };
  f.m.clock.Script({{.line = "4"}, {.line = "7"}});
  EXPECT_EQ(f.Run(fixtures::DoorMenu({{'4', [](Session& s) { dual_console::Send(s, "<op>"); }}})),
            EndReason::NormalEnd);
  // Before the first key and after the redraw that follows item 4.
  EXPECT_EQ(allGoneOut, (std::vector<bool>{true, true}));
}

TEST(MainMenu, LocalModeShowsTheNoticeAgainAfterAnItem) {
  MenuFixture f(false);
  // The key pressed during the second notice cuts it short and is acted on.
  f.m.clock.Script({{.keys = {"4"}}, {.keys = {"7"}, .atSleep = true}});
  EXPECT_EQ(f.Run(fixtures::DoorMenu({{'4', [](Session&) {}}})), EndReason::NormalEnd);
  // The second entry is 2 although the key cut that notice short: the list holds the pause asked
  // for, not the time it lasted.
  EXPECT_EQ(f.m.clock.sleeps, (std::vector<double>{2, 2}));
}

TEST(MainMenu, KeyLoopWaitsInsteadOfSpinning) {
  MenuFixture f(true);
  // Two steps bring no input and the third ends the session. Three waits then mean that each pass
  // of the loop waited once.
  f.m.clock.Script({{}, {}, {.line = "7"}});
  EXPECT_EQ(f.Run(), EndReason::NormalEnd);
  EXPECT_EQ(f.m.clock.waitTimeouts.size(), 3u);
}

}  // namespace
}  // namespace taviron::control
