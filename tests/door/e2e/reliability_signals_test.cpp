// The BBS ends the door with SIGHUP or SIGTERM: the door exits with code 0,
// hands the sysop's terminal back in its usual modes with the cursor shown,
// closes the line, and keeps what a finished transfer wrote to the record.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/e2e/reliability_door.h"

namespace taviron::e2e {
namespace {

constexpr tcflag_t kCookedModes = ICANON | ECHO | ISIG;

struct Ending {
  const char* name;
  int signo;
};

std::ostream& operator<<(std::ostream& out, const Ending& ending) {
  return out << ending.name;
}

class HostSignal : public ::testing::TestWithParam<Ending> {};

TEST_P(HostSignal, EndsTheDoorWithTheTerminalHandedBackAndTheLineClosed) {
  SampleBbs bbs(SampleBbs::Mode::Remote);
  DoorOnLine door(bbs);
  ASSERT_TRUE(door.WaitForLine("Return to BBS"));
  ASSERT_TRUE(door.WaitForLocal("Toggle Status Border")) << door.Local().Dump();
  // The door runs its console raw.
  ASSERT_EQ(door.ConsoleModes().c_lflag & kCookedModes, 0u);

  ASSERT_EQ(::kill(door.Pid(), GetParam().signo), 0);
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_TRUE(door.WaitUntil([&] { return door.LineClosedByDoor(); }));
  EXPECT_EQ(door.ConsoleModes().c_lflag & kCookedModes, kCookedModes);
  const std::string& console = door.ConsoleBytes();
  EXPECT_GT(console.rfind("\x1b[?25h"), console.rfind("\x1b[?25l")) << "the cursor stays hidden";
  // The last screen stays on the terminal for the sysop to read.
  EXPECT_TRUE(door.Local().Shows("Return to BBS")) << door.Local().Dump();
}

TEST_P(HostSignal, KeepsTheCountersOfATransferAlreadyAccounted) {
  SampleBbs bbs(SampleBbs::Mode::Remote);
  InstallReportingProgram(bbs);
  const std::string before = bbs.Read("BBS/EXITINFO.BBS");
  const std::uint16_t downloads = bbs.CallerWord(379);
  DoorOnLine door(bbs);
  ASSERT_TRUE(door.WaitForLine("Return to BBS"));
  // A transfer that only the log reports.
  ASSERT_NO_FATAL_FAILURE(RunTransferFromTheMenu(door));
  ASSERT_EQ(bbs.CallerWord(379), downloads + 1);

  ASSERT_EQ(::kill(door.Pid(), GetParam().signo), 0);
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_EQ(bbs.CallerWord(379), downloads + 1);
  std::string after = bbs.Read("BBS/EXITINFO.BBS");
  ASSERT_EQ(after.size(), before.size());
  after.replace(377, 8, before, 377, 8);
  EXPECT_EQ(after, before) << "bytes outside offsets 377 to 384 changed";
}

INSTANTIATE_TEST_SUITE_P(Signals, HostSignal,
                         ::testing::Values(Ending{"Hangup", SIGHUP}, Ending{"Terminate", SIGTERM}),
                         [](const ::testing::TestParamInfo<Ending>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace taviron::e2e
