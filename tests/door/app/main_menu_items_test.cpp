// The door's table of main-menu items at work: the yell item's chat wish on
// the status row, with the menu left standing around the yell.
#include "door/app/main_menu_items.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/session_fixtures.h"

namespace taviron::app {
namespace {

struct YellCase {
  const char* name;
  fake::InputStep duringYell;  // what ends the yell, or an empty step to let it run out
  std::vector<fake::InputStep> afterYell;
  bool wantsChatAfter;
};

TEST(MainMenuItems, YellShowsTheChatWishWhileItRunsAndLeavesTheMenuStanding) {
  const YellCase cases[] = {
      // Nobody answers: the caller is told so and presses Enter.
      {"unanswered", {}, {{.line = "\r"}}, true},
      // The sysop answers with a key during the yell.
      {"answered", {.keys = {"x"}, .atSleep = true}, {}, false},
  };
  for (const YellCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::SessionFixture f(true);
    f.s.config.yellStart = "00:00";
    f.s.config.yellEnd = "23:59";
    std::vector<std::string> chatColumns;  // row 25, columns 69 to 80, at each wait
    std::string duringYell;
    f.m.clock.onWait = [&] {
      const std::string row = f.m.screen.RowText(25).substr(68, 12);
      chatColumns.push_back(row);
      if (duringYell.empty() && f.m.screen.RowText(21).starts_with("Yelling at sysop")) {
        duringYell = row;
      }
    };
    std::vector<fake::InputStep> steps = {{.line = "3"}, c.duringYell};
    steps.insert(steps.end(), c.afterYell.begin(), c.afterYell.end());
    steps.push_back({.line = "7"});
    f.m.clock.Script(steps);
    try {
      control::MainMenu(f.s, MainMenuItems());
    } catch (const SessionEnded& end) {
      EXPECT_EQ(end.reason, EndReason::NormalEnd);
    }

    EXPECT_NE(chatColumns.front(), " Wants Chat ");
    EXPECT_EQ(duringYell, " Wants Chat ");
    EXPECT_EQ(f.s.wantsChat, c.wantsChatAfter);
    EXPECT_EQ(chatColumns.back() == " Wants Chat ", c.wantsChatAfter);
    // The menu was drawn once: the yell wrote over its lower rows only.
    const std::string& sent = f.m.line.sent;
    EXPECT_EQ(sent.find("SELECT THINGS TO DO:"), sent.rfind("SELECT THINGS TO DO:"));
    EXPECT_NE(sent.find("Yelling at sysop"), std::string::npos);
  }
}

}  // namespace
}  // namespace taviron::app
