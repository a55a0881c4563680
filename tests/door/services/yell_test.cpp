// The yell: the quiet rule, how each side can end it, the markers on both
// screens, the closing message and what becomes of WantsChat.
#include "door/services/yell.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/caller_fixtures.h"
#include "tests/support/line_bytes.h"

namespace taviron::services {
namespace {

using fixtures::Connected;
using fixtures::SketchedCallerScreen;

// A whole row of 80 columns, used both as the expected screen row and as the bytes that blank it
// for the caller.
const std::string kBlank(80, ' ');
// Ten markers of eight characters each, the trailing space included, fill the 80 columns exactly.
const std::string kMarkers = [] {
  std::string row;
  for (int i = 0; i < 10; ++i) row += "<< * >> ";
  return row;
}();
// The trailing blanks belong to the text that is sent: the same string is matched against the
// caller's bytes and against a full local row.
const std::string kNoAnswer1 =
    "  I don't think that the sysop is available right now, but try later in the     ";
const std::string kNoAnswer2 =
    "  BBS or something, but he might break in if he sees that you've yelled!        ";

// Marks a step to be delivered during one of the pauses of the yell. Steps without the mark are
// left for the closing Enter wait, even when all ten cycles run first.
fake::InputStep AtSleep(fake::InputStep step) {
  step.atSleep = true;
  return step;
}

// The caller's bell is one BEL byte per cycle, so this count is also the number of cycles that got
// as far as ringing it.
long Bells(const std::string& sent) {
  return std::count(sent.begin(), sent.end(), '\a');
}

struct QuietCase {
  const char* name;
  const char* now;
  const char* start;
  const char* end;
  bool quiet;
};

// Calls YellIsQuiet directly with three strings; no session or clock is involved.
class QuietRule : public ::testing::TestWithParam<QuietCase> {};

TEST_P(QuietRule, FollowsTheYellHours) {
  const QuietCase& q = GetParam();
  EXPECT_EQ(YellIsQuiet(q.now, q.start, q.end), q.quiet);
}

// The results fit a time read as the number formed by its first two and last two characters, and a
// yell that is quiet unless start <= now <= end. "22:01" gives 2201, past 2200, so it is quiet.
// With 22:00 to 06:00 no number is both at least 2200 and at most 600, so overnight hours are
// quiet all day. "22" gives 2222, which leaves noon inside, while "22:0x" stops at 220 and puts
// noon after the end.
INSTANTIATE_TEST_SUITE_P(
    Cases, QuietRule,
    ::testing::Values(QuietCase{"OneMinuteBeforeTheEnd", "21:59", "08:00", "22:00", false},
                      QuietCase{"AtTheEnd", "22:00", "08:00", "22:00", false},
                      QuietCase{"OneMinuteAfterTheEnd", "22:01", "08:00", "22:00", true},
                      QuietCase{"AtTheStart", "08:00", "08:00", "22:00", false},
                      QuietCase{"BeforeTheStart", "07:59", "08:00", "22:00", true},
                      QuietCase{"JustAfterMidnight", "00:30", "00:00", "00:59", false},
                      QuietCase{"OvernightHoursLate", "23:00", "22:00", "06:00", true},
                      QuietCase{"OvernightHoursEarly", "03:00", "22:00", "06:00", true},
                      QuietCase{"OvernightHoursAtTheirStart", "22:00", "22:00", "06:00", true},
                      // Malformed hours give the number of their leading digits.
                      QuietCase{"EmptyHours", "12:00", "", "", true},
                      QuietCase{"SingleDigitHourStart", "12:00", "8:00", "22:00", false},  // 8
                      QuietCase{"SingleDigitHourEnd", "12:00", "08:00", "9:00", true},     // 9
                      QuietCase{"WithoutColon", "12:00", "0800", "2200", false},
                      QuietCase{"TwoCharacterEnd", "12:00", "08:00", "22", false},  // 2222
                      QuietCase{"OneCharacterEnd", "12:00", "08:00", "9", true},    // 99
                      QuietCase{"LettersInTheEnd", "12:00", "08:00", "xx:00", true},
                      QuietCase{"LetterInTheMinutes", "12:00", "08:00", "22:0x", true},  // 220
                      QuietCase{"LeadingSpaceInTheEnd", "00:30", "00:00", " 1:00", false}),
    [](const auto& info) { return std::string(info.param.name); });

// At 21:59 the sysop hears two beeps a cycle; at 22:01 none, while the
// caller's bell rings every cycle either way.
struct BeepCase {
  const char* name;
  int hours;
  int minutes;
  int beeps;
};

class YellHours : public ::testing::TestWithParam<BeepCase> {};

TEST_P(YellHours, DecideTheLocalBeeps) {
  const BeepCase& b = GetParam();
  Connected c;
  c.m.clock.SetTime(b.hours, b.minutes);
  // Takes the HH:MM part of the time just set, so the session's minute stamp agrees with the moved
  // clock.
  c.s.clock.lastMinuteStamp = c.m.clock.TimeOfDay().substr(0, 5);
  // Not marked for a pause, so this Enter answers the closing wait and the yell runs its full
  // length.
  c.m.clock.Script({{.line = "\r"}});

  YellToSysop(c.s);

  EXPECT_EQ(c.m.beeper.beeps, b.beeps);
  EXPECT_EQ(Bells(c.m.line.sent), 10);
  // Ten cycles with two pauses of 1.0 each; the pauses are the same whether or not the local beeps
  // sound.
  EXPECT_EQ(c.m.clock.sleeps, std::vector<double>(20, 1.0));
}

INSTANTIATE_TEST_SUITE_P(Cases, YellHours,
                         ::testing::Values(BeepCase{"Inside", 21, 59, 20},
                                           BeepCase{"Outside", 22, 1, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// Any local key answers, the hot keys included: the rows are blanked, no
// message follows and WantsChat is cleared.
class LocalAnswer : public ::testing::TestWithParam<std::string> {};

TEST_P(LocalAnswer, EndsTheYellInTheFirstCycle) {
  Connected c;
  c.s.wantsChat = true;  // as the main menu leaves it
  // The key arrives during the first pause, so the check right after that pause finds it.
  c.m.clock.Script({AtSleep({.keys = {GetParam()}})});

  YellToSysop(c.s);

  EXPECT_FALSE(c.s.wantsChat);
  EXPECT_EQ(c.m.clock.sleeps.size(), 1u);  // found by the check after the pause
  // A full cycle beeps twice, so a single beep shows that the yell stopped halfway through the
  // first one.
  EXPECT_EQ(c.m.beeper.beeps, 1);
  // The answering key is consumed and does not remain for whatever reads the keyboard next.
  EXPECT_TRUE(c.m.keyboard.keys.empty());
  EXPECT_EQ(c.s.statusLayout, StatusLayout::HotKeys);  // F1 is no hot key here
  for (int row : {21, 22, 23}) EXPECT_EQ(c.m.screen.RowText(row), kBlank) << "row " << row;

  const std::string& sent = c.m.line.sent;
  EXPECT_EQ(Bells(sent), 1);
  EXPECT_EQ(sent.find("sysop is available"), std::string::npos);
  // Just rows 21 and 22 are blanked for the caller, since the prompt on row 23 was never sent.
  // Matching at the end of the bytes also shows that nothing follows the blanking.
  const std::string blanking =
      fixtures::Sgr("35;40;1") + "\x1B[21;1H" + kBlank + "\x1B[22;1H" + kBlank;
  EXPECT_TRUE(sent.ends_with(blanking));
}

// Alt-H and F1 count as ordinary answers while the yell runs; in the closing wait Alt-H ends the
// session instead. There is no name generator here because these keys would not make valid test
// names, so the cases are numbered.
INSTANTIATE_TEST_SUITE_P(Keys, LocalAnswer,
                         ::testing::Values(std::string("x"), std::string("\r"), fake::kAltH,
                                           fake::kF1));

TEST(YellToSysop, CtrlCFromTheCallerEndsItUnanswered) {
  Connected c;
  // A local key in the same check comes too late: the caller's byte is first.
  c.m.clock.Script({AtSleep({.line = "\x03", .keys = {"x"}}), {.line = "\r"}});
  std::vector<std::string> shown;
  // The message has to be captured while the Enter wait is running, because its three rows are
  // blanked again before YellToSysop returns.
  c.m.clock.onWait = [&] {
    if (c.m.clock.waitTimeouts.empty()) return;  // only the Enter wait
    for (int row : {21, 22, 23}) shown.push_back(c.m.screen.RowText(row));
  };

  YellToSysop(c.s);

  EXPECT_TRUE(c.s.wantsChat);
  EXPECT_EQ(c.m.clock.sleeps.size(), 1u);
  EXPECT_EQ(Bells(c.m.line.sent), 1);
  // Three rows mean exactly one Enter wait, and the check protects the indexing below.
  ASSERT_EQ(shown.size(), 3u);
  EXPECT_EQ(shown[0], kNoAnswer1);
  EXPECT_EQ(shown[1], kNoAnswer2);
  // The prompt has 28 characters, and 52 blanks complete the row of 80.
  EXPECT_EQ(shown[2], std::string("  Press <ENTER> to continue.").append(52, ' '));
  for (int row : {21, 22, 23}) EXPECT_EQ(c.m.screen.RowText(row), kBlank) << "row " << row;
}

TEST(YellToSysop, OtherCallerBytesNeitherStopNorAnswer) {
  Connected c;
  c.s.wantsChat = true;
  // Enter, Space, a letter and Escape arrive together; each check takes one.
  c.m.clock.Script({AtSleep({.line = "\r a\x1B"}), {.line = "\r"}});
  std::vector<std::size_t> waitingAtSleep;
  // The callback runs at each pause, so the entries follow the four bytes as they are taken: two
  // left at the second pause, none at the third.
  c.m.clock.onWait = [&] { waitingAtSleep.push_back(c.m.line.incoming.size()); };

  YellToSysop(c.s);

  ASSERT_GE(waitingAtSleep.size(), 3u);
  EXPECT_EQ(waitingAtSleep[1], 2u);  // two checks since the bytes came
  EXPECT_EQ(waitingAtSleep[2], 0u);
  // All ten cycles ran, so none of the four bytes was taken as a stop or an answer.
  EXPECT_EQ(c.m.clock.sleeps.size(), 20u);
  EXPECT_EQ(Bells(c.m.line.sent), 10);
  EXPECT_TRUE(c.s.wantsChat);
  EXPECT_NE(c.m.line.sent.find(kNoAnswer1), std::string::npos);
}

TEST(YellToSysop, TenCyclesUnansweredShowTheMessageAndWaitForEnterOnly) {
  Connected c;
  // Starts false so that the true found at the end must have been set by the yell itself.
  c.s.wantsChat = false;
  // These steps reach the closing wait, where even Ctrl-C is ignored: four waits are needed before
  // the Enter ends it.
  c.m.clock.Script({{.line = " "}, {.keys = {"q"}}, {.line = "\x03"}, {.line = "\r"}});

  YellToSysop(c.s);

  EXPECT_TRUE(c.s.wantsChat);
  EXPECT_EQ(c.m.clock.waitTimeouts.size(), 4u);
  EXPECT_TRUE(c.m.clock.script.empty());

  const std::string sgr = fixtures::Sgr("35;40;1");
  std::string expected = sgr + "\x1B[21;1H" + "Yelling at sysop, Ctrl-C stops." + "\x1B[22;1H";
  // The columns run 1, 9, 17 and so on up to 73, one marker per cycle, and the last one ends in
  // column 80.
  for (int column = 1; column <= 73; column += 8) {
    // The sequence ending in 0 switches off the blinking of the star. Without it the closing ">> "
    // would blink too, because the red sequence sets colour and brightness but does not clear
    // blinking.
    expected += "\x1B[22;" + std::to_string(column) + "H" + "\x1B[31;40;1m" + "<<" +
                "\x1B[33;40;1;5m" + " * " + "\x1B[33;40;0m" + "\x1B[31;40;1m" + ">> " + "\a";
  }
  expected += sgr + "\x1B[21;1H" + kBlank + "\x1B[22;1H" + kBlank;
  expected += "\x1B[21;1H" + kNoAnswer1 + "\x1B[22;1H" + kNoAnswer2 + "\x1B[23;1H" +
              "  Press <ENTER> to continue.";
  expected += "\x1B[21;1H" + kBlank + "\x1B[22;1H" + kBlank + "\x1B[23;1H" + kBlank;
  EXPECT_EQ(c.m.line.sent, expected);
  // Every PrintAt drains; the cycles themselves do not.
  EXPECT_EQ(c.m.line.drains.size(), 10u);
}

TEST(YellToSysop, MarkersFillRowTwentyTwoOnBothSides) {
  Connected c;
  // Starts from a colour that is not among those expected below, so 12 and 30 have to come from
  // the yell.
  c.m.screen.SetColour(7, 0);
  c.m.clock.Script({{.line = "\r"}});
  std::string local;
  std::string callerRow;
  std::vector<int> colours;
  c.m.clock.onWait = [&] {
    // The last pause of cycle ten, before the closing wait.
    if (c.m.clock.sleeps.size() != 20 || !c.m.clock.waitTimeouts.empty()) return;
    // Read during the last pause, since the markers are gone from both screens once the yell is
    // over.
    local = c.m.screen.RowText(22);
    callerRow = SketchedCallerScreen(c.m.line.sent).Row(22);
    for (int column = 1; column <= 8; ++column)
      colours.push_back(c.m.screen.At(22, column).foreground);
  };

  YellToSysop(c.s);

  EXPECT_EQ(local, kMarkers);
  EXPECT_EQ(callerRow, kMarkers);
  // One marker cell by cell: "<<" in bright red 12, " * " in 30, which is yellow 14 plus 16 for
  // blinking, and ">> " in 12 again.
  EXPECT_EQ(colours, (std::vector<int>{12, 12, 30, 30, 30, 12, 12, 12}));
}

TEST(YellToSysop, InLocalModeNeitherSendsNorReadsTheLine) {
  Connected c(/*remote=*/false);
  c.m.line.incoming.push_back(3);  // a Ctrl-C that must not be seen
  c.m.clock.Script({{.keys = {"\r"}}});

  YellToSysop(c.s);

  // The full twenty pauses show that the waiting Ctrl-C did not stop the yell.
  EXPECT_EQ(c.m.clock.sleeps.size(), 20u);
  EXPECT_TRUE(c.m.line.sent.empty());
  EXPECT_TRUE(c.m.line.drains.empty());
  EXPECT_EQ(c.m.line.incoming.size(), 1u);
  EXPECT_TRUE(c.s.wantsChat);
}

TEST(YellToSysop, AltHDuringTheClosingWaitEndsTheSession) {
  Connected c;
  // Ctrl-C in the first pause cuts the yell short and leads straight to the closing wait, where
  // Alt-H is then pressed.
  c.m.clock.Script({AtSleep({.line = "\x03"}), {.keys = {fake::kAltH}}});

  try {
    YellToSysop(c.s);
    FAIL() << "the session went on";
  } catch (const SessionEnded& ended) {
    EXPECT_EQ(ended.reason, EndReason::SysopHangUp);
  }
  // The exception leaves YellToSysop early, so the wish must already stand before the closing wait
  // begins.
  EXPECT_TRUE(c.s.wantsChat);
}

}  // namespace
}  // namespace taviron::services
