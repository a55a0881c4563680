// The start of the session proper: the ANSI greeting before the main menu,
// the local session, and the refusal of a caller without ANSI graphics.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "door/control/door_runner.h"
#include "tests/support/line_bytes.h"
#include "tests/support/menu_fixtures.h"
#include "tests/support/session_fixtures.h"

namespace taviron::control {
namespace {

// StartSession enters the main menu; with no operations built in, 7 ends it.
struct StartedSession : fixtures::SessionFixture {
  std::optional<EndReason> ended;
  bool refused = false;

  StartedSession(const std::string& settings, bool ansi) : SessionFixture(false) {
    s.drop.portName = "COM1";
    s.drop.lineSettings = settings;
    s.caller.ansiGraphics = ansi;
    m.clock.Script({{.line = "7", .keys = {"7"}}});
    try {
      StartSession(s, fixtures::DoorMenu());
    } catch (const SessionEnded& end) {
      ended = end.reason;
    } catch (const CallerRefused&) {
      refused = true;
    }
  }
};

TEST(StartSession, RemoteCallerWithAnsiIsGreetedBeforeTheMenu) {
  StartedSession run("2400,N,8,1", true);
  EXPECT_TRUE(run.s.remoteMode);
  EXPECT_FALSE(run.m.screen.CursorVisible());
  EXPECT_EQ(run.ended, EndReason::NormalEnd);
  EXPECT_EQ(run.m.line.sent.rfind("\x1b[33;40;0m\r\x1b[32;40;1m\x1b[2J", 0), 0u);
}

TEST(StartSession, LocalSessionSendsNothingWithOrWithoutAnsi) {
  for (bool ansi : {true, false}) {
    StartedSession run("0,N,8,1", ansi);
    EXPECT_FALSE(run.s.remoteMode);
    EXPECT_EQ(run.ended, EndReason::NormalEnd) << "ansi " << ansi;
    EXPECT_TRUE(run.m.line.sent.empty());
    EXPECT_TRUE(run.m.line.openRequests.empty());
    EXPECT_EQ(run.m.screen.RowText(3).substr(28, 20), "SELECT THINGS TO DO:");
  }
}

TEST(StartSession, RemoteCallerWithoutAnsiIsRefused) {
  StartedSession run("2400,N,8,1", false);
  ASSERT_TRUE(run.refused);
  const std::vector<std::string> groups = {
      "\f"
      "Sorry, this program requires ANSI graphics to be abled to run properly." +
          fixtures::kLineEnd + "If you are running with a newer communication program like Telix," +
          fixtures::kLineEnd +
          "TeleMate, Procomm, QModem and the other ones, then read the manual or" +
          fixtures::kLineEnd,
      "documentation about running in ANSI Graphics mode." + fixtures::kLineEnd +
          "If your sysop doesn't uses ANSI Graphics, then he's not abled to run" +
          fixtures::kLineEnd + "this program either...wait, returning to BBS..." +
          fixtures::kLineEnd,
      ""};
  EXPECT_EQ(run.m.line.DrainGroups(), groups);
  EXPECT_EQ(run.m.clock.sleeps, std::vector<double>{10});
  // Nothing was shown locally and the script's key was never asked for.
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(run.m.screen.RowText(row), std::string(80, ' '));
  EXPECT_EQ(run.m.clock.script.size(), 1u);
}

}  // namespace
}  // namespace taviron::control
