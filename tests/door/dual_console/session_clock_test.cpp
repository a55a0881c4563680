// CheckClock over the fake clock: minutes counted per change seen, the two
// warnings on the main screen, and the end at exactly 0 minutes left.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "door/dual_console/status_line.h"
#include "tests/support/console_fixtures.h"

namespace taviron::dual_console {
namespace {

using fixtures::ConsoleFixture;
using fixtures::EndReasonOf;

// Moves a fake clock forward or back and calls CheckClock to see how it turns the time of day into
// minutes used. A check that finds another hour and minute than the last one adds a single minute,
// however far the clock moved, and sets minuteChanged; a check within the same minute clears that
// flag. The table cases make a first check, then advance the clock, add a charge and check again,
// and compare the count, the bytes sent and the end reason. Separate tests follow a whole
// allowance, the top of the 16-bit count and the effect of a warning on the screen.
constexpr char kWarning5[] = "\x1B[2;50HWARNING! Only 5 minutes left!";
constexpr char kWarning2[] = "\x1B[2;50HWARNING! Only 2 minutes left!";

TEST(CheckClock, FirstCheckCountsTheFirstMinute) {
  ConsoleFixture bench;
  bench.m.clock.SetTime(9, 5, 42);
  CheckClock(bench.s);
  // The count starts at -1, and the first check finds a new minute, which brings it to 0: the
  // minute in which the session starts is not charged.
  EXPECT_EQ(bench.s.clock.minutesUsed, 0);
  EXPECT_TRUE(bench.s.clock.minuteChanged);
  EXPECT_EQ(bench.s.clock.lastMinuteStamp, "09:05");

  bench.m.clock.secondsOfDay += 17;  // 09:05:59, the same minute
  CheckClock(bench.s);
  EXPECT_EQ(bench.s.clock.minutesUsed, 0);
  EXPECT_FALSE(bench.s.clock.minuteChanged);

  bench.m.clock.secondsOfDay += 1;
  CheckClock(bench.s);
  EXPECT_EQ(bench.s.clock.minutesUsed, 1);
  EXPECT_TRUE(bench.s.clock.minuteChanged);
  EXPECT_EQ(bench.s.clock.lastMinuteStamp, "09:06");
}

// One check after the fake clock moved on and, optionally, a transfer charged
// minutes.
struct Check {
  // With these defaults, an empty {} in the table stands for one minute passing without a charge.
  int advanceSeconds = 60;
  int charge = 0;
};

struct ClockCase {
  const char* name;
  // Minutes left are this less the minutes used, and may be zero or negative from the start.
  int allowed;
  ScreenTag screenTag;
  long startSeconds;         // time of day of the first check
  std::vector<Check> later;  // checks after the first one
  int used;                  // MinutesUsed at the end
  std::string sent;
  // Empty when the session is expected to go on after the last check.
  std::optional<EndReason> end;
};

class ClockCases : public ::testing::TestWithParam<ClockCase> {};

TEST_P(ClockCases, CountsWarnsAndEnds) {
  const ClockCase& c = GetParam();
  ConsoleFixture bench;
  Session& session = bench.s;
  session.clock.minutesAllowed = static_cast<std::int16_t>(c.allowed);
  session.screenTag = c.screenTag;
  bench.m.clock.secondsOfDay = c.startSeconds;

  // Gives the reason if one of the checks ends the session, and nullopt if they all return.
  const auto end = EndReasonOf([&] {
    CheckClock(session);
    for (const Check& check : c.later) {
      bench.m.clock.secondsOfDay += check.advanceSeconds;
      // The charge is added before the check, which then adds its own minute. With 7 allowed, a
      // charge of 1 gives 2 used and 5 left, so the warning appears; a charge of 2 gives 3 used
      // and 4 left, and the 5 is skipped without one.
      session.clock.minutesUsed =
          static_cast<std::int16_t>(session.clock.minutesUsed + check.charge);
      CheckClock(session);
    }
  });

  EXPECT_EQ(session.clock.minutesUsed, c.used);
  EXPECT_EQ(bench.Sent(), c.sent);
  EXPECT_EQ(end, c.end);
}

constexpr long kNoon = 12 * 3600;

// Warnings and the end depend on exact values of the minutes left. In "WarningAtTwo" the first
// change leaves 5 and the fourth leaves 2, so both warnings are sent. In
// "EndsAtZeroAfterTheWarning" the first check already finds 2 left and warns, and two changes
// later 0 ends the session. In "OverdrawnKeepsGoing" the charge takes the count from 0 to 6 of 3
// allowed, so 0 left is not met and the session goes on. "MidnightCountsOnce" starts at 23:59:30
// and steps into the next day.
INSTANTIATE_TEST_SUITE_P(
    Cases, ClockCases,
    ::testing::Values(
        ClockCase{
            "WarningAtFiveOnTheMainScreen", 6, ScreenTag::MainMenu, kNoon, {{}}, 1, kWarning5, {}},
        ClockCase{"NoWarningBeforeTheMainMenu", 6, ScreenTag::None, kNoon, {{}}, 1, "", {}},
        ClockCase{"WarningAtTwo",
                  6,
                  ScreenTag::MainMenu,
                  kNoon,
                  {{}, {}, {}, {}},
                  4,
                  std::string(kWarning5) + kWarning2,
                  {}},
        ClockCase{"ChargeJumpsOverFive", 7, ScreenTag::MainMenu, kNoon, {{.charge = 2}}, 3, "", {}},
        ClockCase{
            "ChargeJumpsOverTwo", 4, ScreenTag::MainMenu, kNoon, {{}, {.charge = 1}}, 3, "", {}},
        ClockCase{
            "ChargeLandsOnFive", 7, ScreenTag::MainMenu, kNoon, {{.charge = 1}}, 2, kWarning5, {}},
        ClockCase{
            "LongGapCountsOnce", 60, ScreenTag::None, kNoon, {{.advanceSeconds = 3600}}, 1, "", {}},
        ClockCase{"ClockSetBackCountsOnce",
                  60,
                  ScreenTag::None,
                  kNoon,
                  {{.advanceSeconds = -7200}},
                  1,
                  "",
                  {}},
        ClockCase{"MidnightCountsOnce", 60, ScreenTag::None, 24 * 3600 - 30, {{}}, 1, "", {}},
        ClockCase{"SameMinuteCountsNothing",
                  60,
                  ScreenTag::None,
                  kNoon,
                  {{.advanceSeconds = 59}},
                  0,
                  "",
                  {}},
        ClockCase{"EndsAtZeroBeforeTheMainMenu",
                  2,
                  ScreenTag::None,
                  kNoon,
                  {{}, {}},
                  2,
                  "",
                  EndReason::TimeLimit},
        ClockCase{"EndsAtZeroAfterTheWarning",
                  2,
                  ScreenTag::MainMenu,
                  kNoon,
                  {{}, {}},
                  2,
                  kWarning2,
                  EndReason::TimeLimit},
        ClockCase{"AllowanceZeroEndsAtTheFirstCheck",
                  0,
                  ScreenTag::MainMenu,
                  kNoon,
                  {},
                  0,
                  "",
                  EndReason::TimeLimit},
        ClockCase{"ChargeToZeroEndsAtTheNextChange",
                  10,
                  ScreenTag::None,
                  kNoon,
                  {{.charge = 9}},
                  10,
                  "",
                  EndReason::TimeLimit},
        ClockCase{
            "OverdrawnKeepsGoing", 3, ScreenTag::None, kNoon, {{.charge = 5}, {}, {}}, 8, "", {}},
        ClockCase{"NegativeAllowanceKeepsGoing", -5, ScreenTag::None, kNoon, {{}, {}}, 2, "", {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CheckClock, ThirtyMinutesEndAtTheThirtiethChange) {
  ConsoleFixture bench;
  bench.s.clock.minutesAllowed = 30;
  CheckClock(bench.s);
  // Changes 1 to 29 must let the session go on; after the 29th one minute is left.
  for (int change = 1; change < 30; ++change) {
    bench.m.clock.secondsOfDay += 60;
    ASSERT_EQ(EndReasonOf([&] { CheckClock(bench.s); }), std::nullopt) << change;
  }
  bench.m.clock.secondsOfDay += 60;
  EXPECT_EQ(EndReasonOf([&] { CheckClock(bench.s); }), EndReason::TimeLimit);
}

// MinutesUsed is a 16-bit field: the clock's steps stop at its top instead
// of wrapping round to -32768, which would give the caller time back.
TEST(CheckClock, MinutesStopAtTheTopOfTheField) {
  ConsoleFixture bench;
  bench.s.clock.minutesAllowed = 100;
  CheckClock(bench.s);
  // Set after the first check, one below the top: the next change reaches 32767, and the two after
  // it leave the count there.
  bench.s.clock.minutesUsed = 32766;
  for (int expected : {32767, 32767, 32767}) {
    bench.m.clock.secondsOfDay += 60;
    EXPECT_EQ(EndReasonOf([&] { CheckClock(bench.s); }), std::nullopt);
    EXPECT_EQ(bench.s.clock.minutesUsed, expected);
    // The flag is still set when the count cannot rise, so the time display goes on being
    // refreshed.
    EXPECT_TRUE(bench.s.clock.minuteChanged);
  }
  // 100 - 32767 is -32667, below zero, which is why none of the checks above ended the session.
  EXPECT_LT(bench.s.clock.MinutesLeft(), 0);
}

TEST(CheckClock, WarningOnBothSidesInTheCurrentColours) {
  ConsoleFixture bench;
  bench.s.clock.minutesAllowed = 6;
  bench.s.screenTag = ScreenTag::MainMenu;
  // The first check happens here with 6 minutes left, so the single change below leaves 5 and
  // brings the warning.
  bench.StartClock();
  bench.m.screen.SetColour(12, 0);
  bench.m.screen.MoveCursor(15, 3);
  bench.m.clock.secondsOfDay += 60;

  CheckClock(bench.s);

  EXPECT_EQ(bench.Cells(2, 50, 29), "WARNING! Only 5 minutes left!");
  EXPECT_EQ(bench.m.screen.At(2, 50).foreground, 12);
  EXPECT_EQ(bench.m.screen.CursorRow(), 2);  // left after the warning
  // The warning has 29 characters and starts in column 50, so the cursor ends in column 79.
  EXPECT_EQ(bench.m.screen.CursorColumn(), 79);
  // The first group is what was sent up to the drain; the empty one shows that nothing followed
  // it.
  EXPECT_EQ(bench.m.line.DrainGroups(), (std::vector<std::string>{kWarning5, ""}));
  // The warning's own clock check saw the same minute.
  EXPECT_FALSE(bench.s.clock.minuteChanged);
  // Still 1: the check made while printing the warning did not count the minute again.
  EXPECT_EQ(bench.s.clock.minutesUsed, 1);
}

// Also leaves 5 minutes, but screenTag is not set to the main menu, so no warning is printed.
// Without that printing there is no second check to clear minuteChanged.
TEST(CheckClock, WarningWithoutTheMainScreenLeavesTheScreen) {
  ConsoleFixture bench;
  bench.s.clock.minutesAllowed = 6;
  bench.StartClock();
  bench.m.clock.secondsOfDay += 60;
  CheckClock(bench.s);
  EXPECT_EQ(bench.Cells(2, 50, 29), std::string(29, ' '));
  EXPECT_TRUE(bench.s.clock.minuteChanged);  // for the next refresh
}

}  // namespace
}  // namespace taviron::dual_console
