// The caller hangs up: the line's other end closes. The door does not look
// for a lost carrier, so it stays in the session; it must stop reading the
// dead line, keep serving the sysop's keys, and still end cleanly.
#include <gtest/gtest.h>

#include <string>

#include "tests/support/e2e/reliability_door.h"

namespace taviron::e2e {
namespace {

struct Place {
  const char* name;
  std::string keys;   // what the caller types before hanging up
  const char* shows;  // on the local screen once there
};

std::ostream& operator<<(std::ostream& out, const Place& place) {
  return out << place.name;
}

class CallerHangsUp : public ::testing::TestWithParam<Place> {};

TEST_P(CallerHangsUp, TheDoorServesTheSysopAndEndsCleanly) {
  const Place& place = GetParam();
  SampleBbs bbs(SampleBbs::Mode::Remote);
  DoorOnLine door(bbs);
  ASSERT_NO_FATAL_FAILURE(ReachPlace(door, place.keys, place.shows));

  door.HangUp();
  // A while on the dead line, then F1: the status row takes its next layout.
  const std::string statusRow = door.Local().Row(25);
  ASSERT_FALSE(door.WaitUntil([] { return false; }, std::chrono::milliseconds(500)));
  ExpectSysopEndsTheSession(door, statusRow);
}

INSTANTIATE_TEST_SUITE_P(
    HangUp, CallerHangsUp,
    ::testing::Values(Place{"AtTheMainMenu", "", "Return to BBS"},
                      Place{"InTheLineEditor", "6", "Type in filename to locate"},
                      Place{"InTheFileListing", "6*.*\r", "Press <ENTER> to continue"}),
    [](const ::testing::TestParamInfo<Place>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace taviron::e2e
