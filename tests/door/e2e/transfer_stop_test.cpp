// The host ends the door, or the caller hangs up, while the transfer program
// runs, and the program ignores SIGHUP and has started others that ignore
// it too (one of them in a session of its own). The door stops them all,
// books what the log shows, writes the counters back and ends; no process
// of the run is left.
#include <gtest/gtest.h>
#include <signal.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/e2e/line_session.h"
#include "tests/support/e2e/reliability_door.h"

namespace taviron::e2e {
namespace {

namespace fs = std::filesystem;

// Reports one file sent (5000 bytes) as the real program does in its log,
// then stays: SIGHUP ignored by it and its children, SIGTERM by two of them.
void InstallStubbornProgram(const SampleBbs& bbs, const fs::path& pids) {
  const fs::path program = bbs.DriveC() / "BIMODEM" / "BIMODEM";
  fs::remove(program);
  std::ofstream(program)
      << "#!/bin/sh\n"
         "trap '' HUP\n"
         "printf '  22-Dec-25S     5000 00:00:03 C:\\\\FILES\\\\COMM\\\\X.ZIP\\r\\n'"
         " >> ../c/BIMODEM/BIMODEM.LOG\n"
         "(trap '' HUP TERM; exec sleep 1000) &\n"
         "echo $! >> "
      << pids
      << "\n"
         "setsid sh -c 'trap \"\" HUP TERM; exec sleep 1000' &\n"
         "echo $! >> "
      << pids
      << "\n"
         "echo $$ >> "
      << pids
      << "\n"
         "while :; do sleep 1; done\n";
  fs::permissions(program, fs::perms::owner_all);
}

std::vector<pid_t> Pids(const fs::path& file) {
  std::ifstream in(file);
  std::vector<pid_t> pids;
  pid_t pid = 0;
  while (in >> pid) pids.push_back(pid);
  return pids;
}

bool AllGone(const std::vector<pid_t>& pids) {
  for (pid_t pid : pids) {
    if (::kill(pid, 0) == 0 || errno != ESRCH) return false;
  }
  return true;
}

struct Stop {
  const char* name;
  int signo;  // 0: the caller hangs up instead
};

std::ostream& operator<<(std::ostream& out, const Stop& stop) {
  return out << stop.name;
}

class StopDuringTransfer : public ::testing::TestWithParam<Stop> {};

TEST_P(StopDuringTransfer, StopsEveryProcessOfTheRunAndWritesTheCounters) {
  SampleBbs bbs(SampleBbs::Mode::Remote);
  const fs::path pidFile = bbs.Root() / "run-pids";
  InstallStubbornProgram(bbs, pidFile);
  const std::string before = bbs.Read("BBS/EXITINFO.BBS");
  const std::uint16_t downloads = bbs.CallerWord(379);
  const std::uint16_t downloadKb = bbs.CallerWord(383);

  DoorOnLine door(bbs);
  ASSERT_TRUE(door.WaitForLine("Return to BBS"));
  // Item 2 with nothing selected runs the program for uploads.
  ASSERT_TRUE(door.CallerTypes("2"));
  ASSERT_TRUE(door.WaitForLine("to Logoff after Download!"));
  ASSERT_TRUE(door.CallerTypes("\r"));
  ASSERT_TRUE(door.WaitUntil([&] { return Pids(pidFile).size() == 3; })) << door.Local().Dump();
  const std::vector<pid_t> run = Pids(pidFile);
  ASSERT_FALSE(AllGone(run));

  if (GetParam().signo != 0) {
    ASSERT_EQ(::kill(door.Pid(), GetParam().signo), 0);
    // The patience is longer than the whole escalation: a door that waits
    // for its program for ever fails here.
    EXPECT_EQ(door.WaitForExit(), 0);
  } else {
    door.HangUp();
    EXPECT_TRUE(door.WaitUntil([&] { return bbs.CallerWord(379) == downloads + 1; }));
  }
  EXPECT_TRUE(door.WaitUntil([&] { return AllGone(run); }, DoorOnLine::Limit(1000)))
      << "left: " << ::testing::PrintToString(run);
  EXPECT_EQ(bbs.CallerWord(379), downloads + 1);
  EXPECT_EQ(bbs.CallerWord(383), downloadKb + 5);
  std::string after = bbs.Read("BBS/EXITINFO.BBS");
  ASSERT_EQ(after.size(), before.size());
  after.replace(377, 8, before, 377, 8);
  EXPECT_EQ(after, before) << "bytes outside offsets 377 to 384 changed";

  if (GetParam().signo == 0) {
    // A line gone for good ends the door as the host's hang-up does.
    EXPECT_EQ(door.WaitForExit(), 0);
  }
}

// A host that runs the door on its own pseudo-terminal hangs it up: the
// kernel's SIGHUP reaches the door while the run is the terminal's
// foreground.
TEST(StopDuringTransferOnTheHostsTerminal, TheHostHangsUp) {
  SampleBbs bbs(SampleBbs::Mode::Remote);
  const fs::path pidFile = bbs.Root() / "run-pids";
  InstallStubbornProgram(bbs, pidFile);
  const std::uint16_t downloads = bbs.CallerWord(379);
  LineSession session(bbs, OnProgramsTerminal{}, DoorStart(bbs));
  ASSERT_TRUE(session.WaitForCaller("Return to BBS")) << session.Caller().Screen().Dump();
  session.Caller().Type("2");
  ASSERT_TRUE(session.WaitForCaller("to Logoff after Download!"));
  session.Caller().Type("\r");
  ASSERT_TRUE(session.WaitUntil([&] { return Pids(pidFile).size() == 3; }));
  const std::vector<pid_t> run = Pids(pidFile);

  session.HangUpProgramsTerminal();
  ASSERT_TRUE(session.WaitForEnd());
  EXPECT_EQ(session.ExitCode(), 0);
  EXPECT_TRUE(session.WaitUntil([&] { return AllGone(run); }, LineSession::Limit(1000)))
      << "left: " << ::testing::PrintToString(run);
  EXPECT_EQ(bbs.CallerWord(379), downloads + 1);
}

INSTANTIATE_TEST_SUITE_P(Stops, StopDuringTransfer,
                         ::testing::Values(Stop{"Hangup", SIGHUP}, Stop{"Terminate", SIGTERM},
                                           Stop{"CallerHangsUp", 0}),
                         [](const ::testing::TestParamInfo<Stop>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace taviron::e2e
