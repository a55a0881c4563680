// A sysop's terminal smaller than 80x25 or without colours is told so on
// itself, in plain words; the caller's side is not touched and the door
// runs on.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/e2e/line_session.h"

namespace taviron::e2e {
namespace {

// Runs the door on a sysop's terminal of a given size and type while a caller is on the line, and
// checks which side sees the notice about it. Each case sets up the start settings, the session
// then runs to the menu on both sides, and the caller's 7 ends it. The notice is looked for on the
// local screen, and its absence in everything the caller received.
struct TerminalCase {
  const char* name;
  int rows;
  int columns;
  const char* term;
  const char* notice;  // nullptr: none
};

std::ostream& operator<<(std::ostream& out, const TerminalCase& c) {
  return out << c.name;
}

class LocalTerminal : public ::testing::TestWithParam<TerminalCase> {};

TEST_P(LocalTerminal, ToldWhatItLacksWhileTheCallerSeesNothingOfIt) {
  const TerminalCase& c = GetParam();
  SampleBbs bbs(SampleBbs::Mode::Remote);
  ProgramStart start = DoorStart(bbs);
  start.rows = c.rows;
  start.columns = c.columns;
  // Size and type must be settled before the LineSession is built, since it is handed them in
  // start.
  start.environment.push_back(std::string("TERM=") + c.term);
  LineSession session(bbs, true, start);
  ASSERT_TRUE(session.WaitForCaller("Return to BBS")) << session.Caller().Screen().Dump();
  ASSERT_TRUE(session.WaitForLocal("Return to BBS")) << session.Local().Dump();
  if (c.notice != nullptr) {
    EXPECT_TRUE(session.WaitForLocal(c.notice)) << session.Local().Dump();
  } else {
    // Waiting for the status line first gives the door time to draw, so the missing notice below
    // means more than a screen checked too early.
    EXPECT_TRUE(session.WaitForLocal("Toggle Status Border")) << session.Local().Dump();
    EXPECT_FALSE(session.Local().Shows("TAVIRON needs")) << session.Local().Dump();
  }
  session.Caller().Type("7");
  ASSERT_TRUE(session.WaitForEnd());
  EXPECT_EQ(session.ExitCode(), 0);
  // Searches the whole received stream, not the final screen, so a notice that was later drawn
  // over would still be found.
  EXPECT_EQ(session.Caller().Received().find("TAVIRON needs"), std::string::npos);
  EXPECT_TRUE(session.Caller().Screen().Shows("Session Ended successfully!"));
}

// Fits has exactly the needed 25 rows and 80 columns, and OneRowShort lies just below. The notice
// gives columns before rows: 30 rows of 72 columns read 72x30.
INSTANTIATE_TEST_SUITE_P(
    Terminals, LocalTerminal,
    ::testing::Values(
        TerminalCase{"Fits", 25, 80, "xterm-256color", nullptr},
        TerminalCase{"OneRowShort", 24, 80, "xterm-256color",
                     "TAVIRON needs an 80x25 colour terminal; this one is 80x24"},
        TerminalCase{"Narrow", 30, 72, "xterm-256color",
                     "TAVIRON needs an 80x25 colour terminal; this one is 72x30"},
        TerminalCase{"NoColours", 25, 80, "vt100",
                     "TAVIRON needs an 80x25 colour terminal; this one has no colours"},
        TerminalCase{"SmallAndNoColours", 24, 80, "vt100",
                     "TAVIRON needs an 80x25 colour terminal; this one is 80x24 without colours"}),
    [](const ::testing::TestParamInfo<TerminalCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace taviron::e2e
