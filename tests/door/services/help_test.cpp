// The help page: its lines as the caller and the sysop see them, the order of
// the two copies, the caller's drained groups, and the Enter that ends it.
#include "door/services/help.h"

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
using fixtures::SketchedCallerScreen;
using fixtures::Spied;

constexpr std::string_view kPrompt = "Press <ENTER> to continue.";

// The page as the caller received it: the lines after the clear, each ended
// by CR LF CR, and what follows the last one.
struct CallerPage {
  std::vector<std::string> lines;
  std::string tail;
};

CallerPage ReadPage(const std::string& sent) {
  CallerPage page;
  std::size_t at = sent.find(kClear);
  if (at == std::string::npos) return page;
  at += kClear.size();
  for (std::size_t end; (end = sent.find(kLineEnd, at)) != std::string::npos;
       at = end + kLineEnd.size())
    page.lines.push_back(sent.substr(at, end - at));
  page.tail = sent.substr(at);
  return page;
}

CallerPage ShownPage() {
  Connected c;
  c.m.clock.Script({{.line = "\r"}});
  ShowHelp(c.s);
  return ReadPage(c.m.line.sent);
}

TEST(ShowHelp, LinesHaveTheirLengthsAndFragments) {
  const CallerPage page = ShownPage();
  ASSERT_EQ(page.lines.size(), 22u);
  EXPECT_EQ(page.lines[0], "Welcome to Taviron Menu Program.");
  EXPECT_EQ(page.lines[15], "file transfers.");
  for (std::size_t i = 0; i < page.lines.size(); ++i) {
    const std::size_t line = i + 1;
    const std::size_t expected = line == 1 ? 32 : line == 16 ? 15 : line == 22 ? 63 : 70;
    EXPECT_EQ(page.lines[i].size(), expected) << "line " << line << ": " << page.lines[i];
  }

  // Each fragment stands whole, double spaces kept, on a line of its group.
  struct Fragment {
    std::string text;
    std::size_t first, last;
  };
  const std::vector<Fragment> fragments = {
      {"select the first option in the Main Menu, 1", 4, 9},
      {"locate the file in option  nr 6 in Main Menu.", 4, 9},
      {"press Enter on an empty", 4, 9},
      {"just select Start BiModem, 2", 10, 16},
      {"select 3 in the  Main Menu, Yell  for Sysop", 17, 22},
      {"just select 7 in the Main Menu.", 17, 22},
  };
  for (const Fragment& f : fragments) {
    bool found = false;
    for (std::size_t line = f.first; line <= f.last; ++line)
      found = found || page.lines[line - 1].find(f.text) != std::string::npos;
    EXPECT_TRUE(found) << f.text;
  }
  EXPECT_EQ(page.tail, std::string(kPrompt) + "\r");  // a single CR ends the prompt
}

TEST(ShowHelp, SendsTheRenditionsThenTheClearThenNineDrainedGroups) {
  Connected c;
  c.m.clock.Script({{.line = "\r"}});
  ShowHelp(c.s);

  const std::vector<std::string> groups = c.m.line.DrainGroups();
  ASSERT_EQ(groups.size(), 10u);  // nine drained groups and the last line with the prompt
  const std::string opening = Sgr("33;40;1") + Sgr("31;40;1") +  // before the local page
                              Sgr("33;40;1") + Sgr("31;40;1") + std::string(kClear);
  EXPECT_TRUE(groups[0].starts_with(opening));

  const CallerPage page = ReadPage(c.m.line.sent);
  ASSERT_EQ(page.lines.size(), 22u);
  const std::vector<std::size_t> lastLineOfGroup = {3, 5, 7, 10, 12, 14, 17, 19, 21, 22};
  std::size_t next = 0;
  for (std::size_t g = 0; g < groups.size(); ++g) {
    std::string expected = g == 0 ? opening : "";
    for (; next < lastLineOfGroup[g]; ++next) expected += page.lines[next] + std::string(kLineEnd);
    if (g + 1 == groups.size()) expected += page.tail;
    EXPECT_EQ(groups[g], expected) << "group " << g + 1;
  }
}

TEST(ShowHelp, ShowsTheLocalPageBeforeTheCallersCopy) {
  Spied c;
  std::vector<bool> pageShownAtSend;
  c.line.onSend = [&](std::string_view) {
    pageShownAtSend.push_back(c.m.screen.RowText(24).starts_with(kPrompt));
  };
  c.m.clock.Script({{.keys = {"\r"}}});

  ShowHelp(c.s);

  ASSERT_GE(pageShownAtSend.size(), 3u);
  EXPECT_FALSE(pageShownAtSend[0]);  // the two colours set before the page is drawn
  EXPECT_FALSE(pageShownAtSend[1]);
  for (std::size_t i = 2; i < pageShownAtSend.size(); ++i)
    EXPECT_TRUE(pageShownAtSend[i]) << "send " << i;
}

TEST(ShowHelp, LocalPageScrollsAboveTheStatusLine) {
  for (bool remote : {true, false}) {
    Connected c(remote);
    c.s.wantsChat = true;
    c.m.clock.Script({{.keys = {"\r"}}});
    ShowHelp(c.s);

    const CallerPage page = ShownPage();
    ASSERT_EQ(page.lines.size(), 22u);
    const auto& screen = c.m.screen;
    EXPECT_EQ(screen.RowText(1), std::string(80, ' '));
    for (int row = 2; row <= 23; ++row) {
      std::string expected = page.lines[row - 2];
      expected.resize(80, ' ');
      EXPECT_EQ(screen.RowText(row), expected) << "row " << row;
      EXPECT_EQ(screen.At(row, 1).foreground, 6) << "row " << row;
    }
    EXPECT_TRUE(screen.RowText(24).starts_with(kPrompt));
    EXPECT_EQ(screen.CursorRow(), 24);
    EXPECT_EQ(screen.CursorColumn(), static_cast<int>(kPrompt.size()) + 1);
    EXPECT_TRUE(screen.RowText(25).starts_with(" <F1 = Toggle Status Border>"));
    EXPECT_EQ(screen.RowText(25).substr(68, 12), " Wants Chat ");
    EXPECT_EQ(c.s.statusLayout, StatusLayout::HotKeys);
  }
}

TEST(ShowHelp, CallersTerminalShowsThePageAndLeavesTheCursorOnThePrompt) {
  Connected c;
  c.m.clock.Script({{.line = "\r"}});
  ShowHelp(c.s);

  const SketchedCallerScreen terminal(c.m.line.sent);
  EXPECT_EQ(terminal.Row(1).substr(0, 32), "Welcome to Taviron Menu Program.");
  EXPECT_TRUE(terminal.Row(23).starts_with(kPrompt));
  EXPECT_EQ(terminal.CursorRow(), 23);
  EXPECT_EQ(terminal.CursorColumn(), 1);
}

TEST(ShowHelp, InLocalModeSendsNothing) {
  Connected c(/*remote=*/false);
  c.m.clock.Script({{.keys = {"\r"}}});

  ShowHelp(c.s);

  EXPECT_TRUE(c.m.line.sent.empty());
  EXPECT_TRUE(c.m.line.drains.empty());
  EXPECT_TRUE(c.m.screen.RowText(24).starts_with(kPrompt));
}

// Nothing but Enter ends the page: the door is still waiting when the script
// runs out after any other key.
class NotEnter : public ::testing::TestWithParam<fake::InputStep> {};

TEST_P(NotEnter, KeepsTheHelpWaiting) {
  Connected c;
  c.m.clock.Script({GetParam()});
  EXPECT_THROW(ShowHelp(c.s), fake::ScriptExhausted);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, NotEnter,
    ::testing::Values(fake::InputStep{.line = " "}, fake::InputStep{.line = "\n"},
                      fake::InputStep{.line = "q"}, fake::InputStep{.keys = {" "}},
                      fake::InputStep{.keys = {"\x1B"}}, fake::InputStep{.keys = {fake::kF1}}));

TEST(ShowHelp, EnterFromEitherSideEndsItAfterOtherKeys) {
  for (const fake::InputStep& enter :
       {fake::InputStep{.line = "\r"}, fake::InputStep{.keys = {"\r"}}}) {
    Connected c;
    c.m.clock.Script({{.line = " "}, {.keys = {fake::kF1}}, enter});

    ShowHelp(c.s);

    EXPECT_EQ(c.m.clock.waitTimeouts.size(), 3u);
    EXPECT_EQ(c.s.statusLayout, StatusLayout::Counters);  // F1 still moves the status line on
  }
}

}  // namespace
}  // namespace taviron::services
