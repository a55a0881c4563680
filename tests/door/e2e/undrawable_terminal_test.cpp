// A terminal the console cannot draw on (a description without cursor
// addressing, or none at all) is found out at the console's first use,
// after the caller's first screen: the door then runs as it does without a
// terminal, offering the sysop its console socket and leaving the terminal
// alone; a terminal it can draw on keeps the sysop's screen there.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "layers/console_protocol/console_protocol.h"
#include "tests/support/e2e/line_session.h"

namespace taviron::e2e {
namespace {

struct TermCase {
  const char* name;
  const char* term;
  bool drawable;
};

std::ostream& operator<<(std::ostream& out, const TermCase& c) {
  return out << c.name;
}

class TerminalTaken : public ::testing::TestWithParam<TermCase> {};

TEST_P(TerminalTaken, OnlyWhenItCanBeDrawnOnElseTheSocketIsOffered) {
  const TermCase& c = GetParam();
  SampleBbs bbs(SampleBbs::Mode::Remote);
  ProgramStart start = DoorStart(bbs);
  start.environment.push_back(std::string("TERM=") + c.term);
  LineSession session(bbs, true, start);
  const std::filesystem::path socket = bbs.Door() / std::string(console_protocol::kSocketName);

  ASSERT_TRUE(session.WaitForCaller("Return to BBS")) << session.Caller().Screen().Dump();
  if (c.drawable) {
    EXPECT_TRUE(session.WaitForLocal("Return to BBS")) << session.Local().Dump();
  } else {
    EXPECT_TRUE(session.WaitUntil([&] {
      return std::filesystem::exists(std::filesystem::symlink_status(socket));
    })) << "no console socket in "
        << bbs.Door();
    EXPECT_EQ(session.LocalBytes().find('\x1b'), std::string::npos)
        << "the terminal was written to: " << session.LocalBytes();
  }
  session.Caller().Type("7");
  ASSERT_TRUE(session.WaitForEnd());
  EXPECT_EQ(session.ExitCode(), 0);
  EXPECT_TRUE(session.Caller().Screen().Shows("Session Ended successfully!"));
  // The sysop at a drawable terminal gets no socket, and the one offered
  // goes with the door.
  EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(socket)));
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalTaken,
                         ::testing::Values(TermCase{"Drawable", "xterm-256color", true},
                                           TermCase{"NoCursorAddressing", "dumb", false},
                                           TermCase{"NoDescription", "no-such-terminal", false}),
                         [](const ::testing::TestParamInfo<TermCase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace taviron::e2e
