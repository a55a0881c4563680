// The system log's lines, written through the fake machine's log: one line
// for each error screen with its rows joined, and one for the end of every
// session, whichever way it ends.
#include "door/control/session_log.h"

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <string>
#include <vector>

#include "door/control/door_runner.h"
#include "layers/platform/clock.h"
#include "tests/support/bbs_fixtures.h"
#include "tests/support/menu_fixtures.h"

namespace taviron::control {
namespace {

using fixtures::Bbs;

// Checks the lines the door writes to the fake machine's log. JoinedRows is tried alone first,
// then whole sessions are run through RunDoor on a scripted machine and the log is compared with
// the exact lines expected. An error screen adds a line of its own before the line for the end,
// and a signal from the host is logged and then passed on to the caller of RunDoor as an
// exception.
TEST(SessionLog, JoinsTheRowsOfAScreenIntoOneLine) {
  struct Case {
    std::vector<std::string_view> rows;
    std::string line;
  };
  // Rows are trimmed at both ends, blank ones are dropped and the rest are joined by one space, so
  // "  one  ", two blank rows and "two" give "one two". Spaces inside a row stay, as after the
  // colon in the first case.
  const Case cases[] = {
      {{"ERROR TAVIRON:   No TAVIRON.CFG was found, or ended because of error",
        "                 in the file!"},
       "ERROR TAVIRON:   No TAVIRON.CFG was found, or ended because of error in the file!"},
      {{"  one  ", "", "     ", "two"}, "one two"},
      {{}, ""},
      {{"   "}, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(JoinedRows(c.rows), c.line);
}

const std::string kGeneralError =
    "ERROR TAVIRON:   Unrecognizable Error  was located in  either BBS files, TAVIRON files, or "
    "the BBS files with the TAVIRON files. SysOp: Contact  KALVOR  Software  and  inform  us  "
    "about  your problem. User: Contact your SysOp  and tell him  about the problem and make him "
    "contact us and informus aboud your problem.";
const std::string kModemError =
    "ERROR TAVIRON:   Can't open the modem. Check DORINFO<nodenumber>.DEF and look for errors. "
    "Also check the modem and look if it's connected properly! If you are running the program on "
    "a high baud rate, it won't work, so then lower the baud rate and try again!";
const std::string kAfterError = "Session ended: after an error";

struct EndCase {
  const char* name;
  // Runs before RunDoor and gets the parts by reference, so a case can replace the menu as well as
  // fill the machine.
  std::function<void(fake::FakeMachine&, DoorParts&)> arrange;
  std::vector<std::string> lines;
};

TEST(SessionLog, EverySessionEndIsLoggedOnce) {
  const EndCase cases[] = {
      {"caller chooses 7",
       [](fake::FakeMachine& m, DoorParts&) {
         fixtures::PutBbs(m);
         m.clock.Script({{.line = "7"}});
       },
       {"Session ended: the caller returned to the BBS"}},
      {"sysop's Alt-H",
       [](fake::FakeMachine& m, DoorParts&) {
         fixtures::PutBbs(m);
         m.clock.Script({{.keys = {fake::kAltH}}});
       },
       {"Session ended: terminated by the sysop"}},
      {"time runs out",
       [](fake::FakeMachine& m, DoorParts&) {
         Bbs bbs;
         bbs.drop.minutes = "0";
         fixtures::PutBbs(m, bbs);
       },
       {"Session ended: time limit exceeded"}},
      {"modem cannot be opened",
       [](fake::FakeMachine& m, DoorParts&) {
         fixtures::PutBbs(m);
         // Gives two log lines, the error with the line settings and their source added, and then
         // the end of the session.
         m.line.failOpen = true;
       },
       {kModemError + " (the line COM1:2400,N,8,1 of C:\\BBS\\DORINFO1.DEF, lines 4 and 5)",
        kAfterError}},
      {"general error",
       [](fake::FakeMachine& m, DoorParts& parts) {
         fixtures::PutBbs(m);
         parts.menu = fixtures::DoorMenu({{'5', [](Session& s) { Fail(s); }}});
         m.clock.Script({{.line = "5"}});
       },
       {kGeneralError, kAfterError}},
      {"caller without ANSI",
       [](fake::FakeMachine& m, DoorParts&) {
         Bbs bbs;
         bbs.caller.attributes = 247;
         fixtures::PutBbs(m, bbs);
       },
       {"Session ended: the caller has no ANSI graphics"}},
  };
  for (const EndCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakeMachine m;
    DoorParts parts{.menu = fixtures::DoorMenu()};
    c.arrange(m, parts);
    RunDoor(m.platform, parts);
    // Comparing the whole list checks the order too and fails on a second end line.
    EXPECT_EQ(m.log.lines, c.lines);
  }
}

TEST(SessionLog, AHostSignalIsLoggedAndStillEndsTheDoor) {
  for (int signo : {SIGHUP, SIGTERM}) {
    fake::FakeMachine m;
    fixtures::PutBbs(m);
    // The menu operation throws HostSignalled itself, so the test process gets no real signal.
    DoorParts parts{.menu = fixtures::DoorMenu(
                        {{'5', [signo](Session&) { throw platform::HostSignalled{signo}; }}})};
    m.clock.Script({{.line = "5"}});
    EXPECT_THROW(RunDoor(m.platform, parts), platform::HostSignalled);
    // Stops here on a wrong count, so that lines[0] is not read from an empty list.
    ASSERT_EQ(m.log.lines.size(), 1u);
    EXPECT_EQ(m.log.lines[0], signo == SIGHUP
                                  ? "Session ended: hang-up signal (SIGHUP) from the host"
                                  : "Session ended: termination signal (SIGTERM) from the host");
    // The line is closed even though the exception leaves RunDoor.
    EXPECT_TRUE(m.line.closed);
  }
}

}  // namespace
}  // namespace taviron::control
