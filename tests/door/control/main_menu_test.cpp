// The main menu: the exact bytes of its drawing, the local-only box, and
// the dispatch of items and hot keys.
#include "door/control/main_menu.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/dual_console/console.h"
#include "tests/door/control/menu_bytes.h"
#include "tests/support/session_fixtures.h"

namespace taviron::startup {
namespace {

using expected::MenuBytes;

struct MenuFixture : fixtures::SessionFixture {
  explicit MenuFixture(bool remote) : SessionFixture(remote) {
    s.caller.userName = "Jane Doe";
    s.caller.city = "Springfield";
  }
  // Runs the menu until it ends the session; the reason it ended with.
  EndReason Run(const MenuItems& items) {
    try {
      MainMenu(s, items);
    } catch (const SessionEnded& end) {
      return end.reason;
    }
  }
};

TEST(DrawMainMenu, RemoteCallerReceivesTheMenuAndNothingOfTheBox) {
  MenuFixture f(true);
  DrawMainMenu(f.s);
  EXPECT_EQ(f.m.line.sent, MenuBytes());
  // One drain per PrintAt and a last one before the box.
  EXPECT_EQ(f.m.line.drains.size(), 1u + 1u + 21u + 1u);
  EXPECT_EQ(f.m.line.drains.back(), f.m.line.sent.size());
  EXPECT_TRUE(f.m.clock.sleeps.empty());
}

TEST(DrawMainMenu, LocalScreenShowsTheMenuWithTheHotKeyLine) {
  MenuFixture f(true);
  DrawMainMenu(f.s);
  const auto& screen = f.m.screen;
  EXPECT_EQ(f.s.screenTag, ScreenTag::MainMenu);
  EXPECT_EQ(f.s.statusLayout, StatusLayout::HotKeys);
  for (int column = 1; column <= 80; ++column) {
    EXPECT_EQ(screen.At(1, column).foreground, 0);
    EXPECT_EQ(screen.At(1, column).background, 3);
  }
  EXPECT_EQ(screen.RowText(1).substr(30, 20), "Taviron Menu Program");
  EXPECT_EQ(screen.RowText(6).substr(9, 47), "<1> Select files from available file areas (DL)");
  EXPECT_EQ(screen.At(6, 10).foreground, 2);
  EXPECT_EQ(screen.At(6, 11).foreground, 14);
  EXPECT_EQ(screen.At(6, 14).foreground, 12);
  EXPECT_EQ(screen.RowText(18).substr(9, 17), "<7> Return to BBS");
  EXPECT_EQ(screen.RowText(25).substr(0, 29), " <F1 = Toggle Status Border> ");
  // The box came and went: the cells under it show the menu again.
  EXPECT_EQ(screen.At(5, 17).character, ' ');
  EXPECT_EQ(screen.At(6, 17).character, 'e');
  EXPECT_EQ(screen.At(6, 17).foreground, 12);
}

TEST(DrawMainMenu, LocalModeShowsTheNoticeInTheBoxForTwoSeconds) {
  MenuFixture f(false);
  platform::ScreenModel during;
  f.m.clock.onWait = [&] { during = f.m.screen; };
  DrawMainMenu(f.s);
  EXPECT_EQ(f.m.clock.sleeps, std::vector<double>{2});
  EXPECT_TRUE(f.m.line.sent.empty());

  EXPECT_EQ(during.At(5, 17).character, 218);
  EXPECT_EQ(during.At(5, 63).character, 191);
  EXPECT_EQ(during.At(7, 17).character, 192);
  EXPECT_EQ(during.At(7, 63).character, 217);
  EXPECT_EQ(during.At(6, 17).character, 179);
  EXPECT_EQ(during.At(5, 40).character, 196);
  EXPECT_EQ(during.At(5, 17).foreground, 11);
  EXPECT_EQ(during.At(5, 17).background, 1);
  EXPECT_EQ(during.RowText(6).substr(18, 42), "Working in local mode, no baud identified!");
  EXPECT_EQ(during.At(6, 19).foreground, 0);
  EXPECT_EQ(during.At(6, 19).background, 3);
  // The shadow darkens what lies right of and below the box.
  EXPECT_EQ(during.At(8, 20).foreground, 8);
  EXPECT_EQ(during.At(6, 64).foreground, 8);

  EXPECT_EQ(f.m.screen.At(5, 17).character, ' ');
  EXPECT_EQ(f.m.screen.RowText(6).substr(9, 5), "<1> S");
}

TEST(MainMenu, SevenFromEitherSideEndsNormally) {
  for (bool fromCaller : {true, false}) {
    MenuFixture f(true);
    f.m.clock.Script({fromCaller ? fake::InputStep{.line = "7"} : fake::InputStep{.keys = {"7"}}});
    EXPECT_EQ(f.Run({}), EndReason::NormalEnd) << "from caller " << fromCaller;
  }
}

TEST(MainMenu, AltHFromTheKeyboardHangsUpButNotFromTheLine) {
  MenuFixture f(true);
  f.m.clock.Script({{.line = std::string(1, '\0')}, {.line = "#"}, {.keys = {fake::kAltH}}});
  EXPECT_EQ(f.Run({}), EndReason::SysopHangUp);
  EXPECT_EQ(f.m.line.sent, MenuBytes());
}

TEST(MainMenu, UnlistedKeysAndMissingItemsChangeNothing) {
  MenuFixture f(true);
  std::vector<fake::InputStep> steps = fake::TypedByCaller("Y89 0a123456");
  steps.push_back({.keys = {"7"}});
  f.m.clock.Script(steps);
  EXPECT_EQ(f.Run({}), EndReason::NormalEnd);
  EXPECT_EQ(f.m.line.sent, MenuBytes());
}

TEST(MainMenu, F1CyclesTheStatusLineWithoutRedrawing) {
  MenuFixture f(true);
  std::vector<std::string> rows;
  f.m.clock.onWait = [&] { rows.push_back(f.m.screen.RowText(25)); };
  f.m.clock.Script(fake::TypedLocally({fake::kF1, fake::kF1, fake::kF1, fake::kF1, "7"}));
  EXPECT_EQ(f.Run({}), EndReason::NormalEnd);
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(rows[1].substr(0, 11), "UpLoad Kb: ");
  EXPECT_EQ(rows[2].substr(0, 6), "Node: ");
  EXPECT_EQ(rows[3].substr(0, 8), "Jane Doe");
  EXPECT_EQ(rows[4], rows[0]);
  EXPECT_EQ(f.m.line.sent, MenuBytes());
}

TEST(MainMenu, ItemsRunTheirOperationAndRedraw) {
  struct Item {
    std::string key;
    std::function<void(Session&)> MenuItems::*slot;
  };
  const Item items[] = {{"1", &MenuItems::selectDownloads},
                        {"2", &MenuItems::checkDownloadAdmission},
                        {"4", &MenuItems::showHelp},
                        {"5", &MenuItems::showStatistics},
                        {"6", &MenuItems::locateFile}};
  for (const Item& item : items) {
    MenuFixture f(true);
    MenuItems menu;
    int runs = 0;
    menu.*item.slot = [&](Session& s) {
      ++runs;
      dual_console::Send(s, "<op>");
    };
    f.m.clock.Script({{.line = item.key}, {.line = "7"}});
    EXPECT_EQ(f.Run(menu), EndReason::NormalEnd) << item.key;
    EXPECT_EQ(runs, 1) << item.key;
    EXPECT_EQ(f.m.line.sent, MenuBytes() + "<op>" + MenuBytes()) << item.key;
  }
}

TEST(MainMenu, LocalModeShowsTheNoticeAgainAfterAnItem) {
  MenuFixture f(false);
  MenuItems menu;
  menu.showHelp = [](Session&) {};
  // The key pressed during the second notice cuts it short and is acted on.
  f.m.clock.Script({{.keys = {"4"}}, {.keys = {"7"}, .atSleep = true}});
  EXPECT_EQ(f.Run(menu), EndReason::NormalEnd);
  EXPECT_EQ(f.m.clock.sleeps, (std::vector<double>{2, 2}));
}

TEST(MainMenu, YellSetsTheChatWishWithoutRedrawing) {
  MenuFixture f(true);
  MenuItems menu;
  std::string statusDuringYell;
  menu.yellToSysop = [&](Session& s) {
    statusDuringYell = f.m.screen.RowText(25);
    EXPECT_TRUE(s.wantsChat);
    dual_console::Send(s, "<yell>");
  };
  f.m.clock.Script({{.line = "3"}, {.line = "7"}});
  EXPECT_EQ(f.Run(menu), EndReason::NormalEnd);
  EXPECT_EQ(statusDuringYell.substr(68, 12), " Wants Chat ");
  EXPECT_TRUE(f.s.wantsChat);
  EXPECT_EQ(f.m.screen.RowText(25).substr(68, 12), " Wants Chat ");
  EXPECT_EQ(f.m.line.sent, MenuBytes() + "<yell>");
  EXPECT_EQ(f.s.statusLayout, StatusLayout::HotKeys);
}

TEST(MainMenu, KeyLoopWaitsInsteadOfSpinning) {
  MenuFixture f(true);
  f.m.clock.Script({{}, {}, {.line = "7"}});
  EXPECT_EQ(f.Run({}), EndReason::NormalEnd);
  EXPECT_EQ(f.m.clock.waitTimeouts.size(), 3u);
}

}  // namespace
}  // namespace taviron::startup
