// The caller hangs up: the line's other end closes. Wherever the door waits,
// it ends as on a hang-up signal: exit code 0, the sysop's terminal handed
// back, the record holding what a finished transfer wrote and nothing else.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/e2e/reliability_door.h"

namespace taviron::e2e {
namespace {

constexpr tcflag_t kCookedModes = ICANON | ECHO | ISIG;

struct Place {
  const char* name;
  std::string keys;   // what the caller types before hanging up
  const char* shows;  // on the local screen once there
};

std::ostream& operator<<(std::ostream& out, const Place& place) {
  return out << place.name;
}

class CallerHangsUp : public ::testing::TestWithParam<Place> {};

TEST_P(CallerHangsUp, EndsTheDoorAsAHangUpSignalDoes) {
  const Place& place = GetParam();
  SampleBbs bbs(SampleBbs::Mode::Remote);
  const std::string record = bbs.Read("BBS/EXITINFO.BBS");
  DoorOnLine door(bbs);
  ASSERT_NO_FATAL_FAILURE(ReachPlace(door, place.keys, place.shows));

  door.HangUp();
  // Well before the caller's time runs out (the sample gives an hour).
  EXPECT_EQ(door.WaitForExit(), 0) << door.Local().Dump();
  EXPECT_EQ(door.ConsoleModes().c_lflag & kCookedModes, kCookedModes);
  EXPECT_EQ(bbs.Read("BBS/EXITINFO.BBS"), record);
}

INSTANTIATE_TEST_SUITE_P(
    HangUp, CallerHangsUp,
    ::testing::Values(Place{"AtTheMainMenu", "", "Return to BBS"},
                      Place{"InTheLineEditor", "6", "Type in filename to locate"},
                      Place{"InTheFileListing", "6*.*\r", "Press <ENTER> to continue"},
                      Place{"AtTheTransferConfirmation", "2", "to Logoff after Download!"}),
    [](const ::testing::TestParamInfo<Place>& info) { return std::string(info.param.name); });

TEST(CallerHangsUpAfterATransfer, KeepsTheCountersItWroteAndEnds) {
  SampleBbs bbs(SampleBbs::Mode::Remote);
  InstallReportingProgram(bbs);
  const std::string before = bbs.Read("BBS/EXITINFO.BBS");
  const std::uint16_t downloads = bbs.CallerWord(379);
  DoorOnLine door(bbs);
  ASSERT_TRUE(door.WaitForLine("Return to BBS"));
  ASSERT_NO_FATAL_FAILURE(RunTransferFromTheMenu(door));

  door.HangUp();
  EXPECT_EQ(door.WaitForExit(), 0);
  EXPECT_EQ(bbs.CallerWord(379), downloads + 1);
  std::string after = bbs.Read("BBS/EXITINFO.BBS");
  ASSERT_EQ(after.size(), before.size());
  after.replace(377, 8, before, 377, 8);
  EXPECT_EQ(after, before) << "bytes outside offsets 377 to 384 changed";
}

}  // namespace
}  // namespace taviron::e2e
