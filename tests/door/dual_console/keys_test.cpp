// Key polling from both sides and the Enter wait with the sysop's hot keys.
#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

#include "door/dual_console/console.h"
#include "door/dual_console/status_line.h"
#include "tests/support/console_fixtures.h"

namespace taviron::dual_console {
namespace {

using fake::kAltH;
using fake::kF1;
using fixtures::ConsoleFixture;
using fixtures::EndReasonOf;

// Checks how keys from the local keyboard and from the caller's line reach the door, first one
// poll at a time and then through the waits. PollKey takes a byte from the line ahead of a plain
// local key, but a local hot key comes first and leaves the byte waiting. WaitForChoice and
// WaitForEnter act on the hot keys, F1 changing the status line and Alt-H ending the session. The
// tests of the waits start the clock and load a script of input steps before the call, and those
// steps can also move time.
TEST(PollKey, PrecedenceAndLowerCase) {
  struct Case {
    const char* name;
    bool remote;
    std::deque<std::string> keys;  // waiting on the local keyboard
    std::string line;              // waiting on the line
    std::string key;
    // What must still be waiting after one poll. For "XYZ" on the line one byte is taken, so 0
    // local keys and 2 bytes are left.
    std::size_t keysLeft, lineLeft;
  } const cases[] = {
      {"nothing", true, {}, "", "", 0, 0},
      {"local shift-Y", true, {"Y"}, "", "y", 0, 0},
      {"caller capital Y", true, {}, "Y", "y", 0, 0},
      {"caller wins, local key lost", true, {"a"}, "b", "b", 0, 0},
      {"one line byte per poll", true, {}, "XYZ", "x", 0, 2},
      {"one local key per poll", true, {"a", "b"}, "", "a", 1, 0},
      {"extended key kept whole", true, {kF1}, "", kF1, 0, 0},
      {"scan code lowered like any byte",
       true,
       {std::string{'\0', 'H'}},
       "",
       std::string{'\0', 'h'},
       0,
       0},
      {"NUL from the line is one byte", true, {}, std::string(1, '\0'), std::string(1, '\0'), 0, 0},
      {"local Alt-H beats the caller's NUL, which waits",
       true,
       {kAltH},
       std::string(1, '\0'),
       kAltH,
       0,
       1},
      {"local F1 beats the caller's byte, which waits", true, {kF1}, "x", kF1, 0, 1},
      {"only A to Z change", true, {}, "\xC4", "\xC4", 0, 0},
      {"local mode leaves the line alone", false, {"a"}, "b", "a", 0, 1},
  };
  for (const Case& c : cases) {
    ConsoleFixture bench(c.remote);
    bench.m.keyboard.keys = c.keys;
    for (char byte : c.line) bench.m.line.incoming.push_back(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(PollKey(bench.s), c.key) << c.name;
    EXPECT_EQ(bench.m.keyboard.keys.size(), c.keysLeft) << c.name;
    EXPECT_EQ(bench.m.line.incoming.size(), c.lineLeft) << c.name;
  }
}

TEST(HotKeys, OnlyTheLocalTwoByteCodes) {
  EXPECT_TRUE(IsAltH(kAltH));
  EXPECT_TRUE(IsF1(kF1));
  EXPECT_FALSE(IsAltH(kF1));
  EXPECT_FALSE(IsF1(kAltH));
  EXPECT_FALSE(IsAltH(std::string(1, '\0')));
  EXPECT_FALSE(IsAltH("#"));  // 35 alone, as a caller could send it
  EXPECT_FALSE(IsF1(";"));
  // The right two bytes followed by a third are refused, so the length has to match as well as the
  // start.
  EXPECT_FALSE(IsAltH(std::string{'\0', 35, 'x'}));
}

struct WaitCase {
  const char* name;
  EnterKeys keys;
  std::vector<fake::InputStep> steps;
  EnterAnswer answer;
  // Input steps not yet used when the wait returns. A space that counts as the answer leaves the
  // \r behind, which gives 1.
  std::size_t stepsLeft;
};

TEST(WaitForChoice, ActsOnTheHotKeysAndReturnsTheFirstOtherKey) {
  struct Case {
    const char* name;
    std::vector<fake::InputStep> steps;
    std::string choice;
    StatusLayout layoutAfter;
  };
  const std::string nul(1, '\0');
  const Case cases[] = {
      {"a plain key", fake::TypedByCaller("x"), "x", StatusLayout::HotKeys},
      {"two F1 first", fake::TypedLocally({kF1, kF1, "x"}), "x", StatusLayout::LineAndTime},
      // From the line, NUL is a key of its own, never half of a hot key.
      {"caller's NUL", fake::TypedByCaller(nul), nul, StatusLayout::HotKeys},
  };
  for (const Case& c : cases) {
    ConsoleFixture bench;
    bench.StartClock();
    // Each F1 moves to the next layout, from HotKeys to Counters and then to LineAndTime, so two
    // presses give the value in the table.
    bench.s.statusLayout = StatusLayout::HotKeys;
    bench.m.clock.Script(c.steps);
    EXPECT_EQ(WaitForChoice(bench.s), c.choice) << c.name;
    EXPECT_EQ(bench.s.statusLayout, c.layoutAfter) << c.name;
    EXPECT_TRUE(bench.m.clock.script.empty()) << c.name;
  }
  ConsoleFixture bench;
  bench.StartClock();
  bench.m.clock.Script(fake::TypedLocally({kF1, kAltH, "x"}));
  EXPECT_EQ(EndReasonOf([&] { WaitForChoice(bench.s); }), EndReason::SysopHangUp);
}

TEST(WaitForEnter, Answers) {
  const std::string nul(1, '\0');
  // With the value 2 cast to EnterKeys, as with kEnterOnly, a space is passed over and the wait
  // goes on to Enter. The NUL followed by # carries the same two bytes as a local Alt-H, but they
  // arrive from the line as separate keys and do not end the session.
  const WaitCase cases[] = {
      {"enter", kEnterOnly, fake::TypedLocally({"\r"}), kAnswerEnter, 0},
      {"caller's enter", kEnterOnly, fake::TypedByCaller("\r"), kAnswerEnter, 0},
      {"space ignored", kEnterOnly, fake::TypedByCaller(" x\r"), kAnswerEnter, 0},
      {"space only when asked for", static_cast<EnterKeys>(2), fake::TypedByCaller(" \r"),
       kAnswerEnter, 0},
      {"space allowed", kEnterOrSpace, fake::TypedByCaller(" \r"), kAnswerSpace, 1},
      {"enter with space allowed", kEnterOrSpace, fake::TypedLocally({"\r", " "}), kAnswerEnter, 1},
      {"line feed is not enter", kEnterOnly, fake::TypedByCaller("\n\r"), kAnswerEnter, 0},
      {"caller's NUL and # are keys", kEnterOnly, fake::TypedByCaller(nul + "#;\r"), kAnswerEnter,
       0},
      {"local F1 with a caller's byte: the byte comes next",
       kEnterOnly,
       {{.line = "\r", .keys = {kF1}}},
       kAnswerEnter,
       0},
  };
  for (const WaitCase& c : cases) {
    ConsoleFixture bench;
    bench.StartClock();
    bench.m.clock.Script(c.steps);
    EXPECT_EQ(WaitForEnter(bench.s, c.keys), c.answer) << c.name;
    EXPECT_EQ(bench.m.clock.script.size(), c.stepsLeft) << c.name;
    EXPECT_EQ(bench.Sent(), "") << c.name;  // no prompt, no echo
  }
}

TEST(WaitForEnter, AltHEndsTheSession) {
  ConsoleFixture bench;
  bench.StartClock();
  bench.m.clock.Script(fake::TypedLocally({"a", kAltH, "\r"}));
  EXPECT_EQ(EndReasonOf([&] { WaitForEnter(bench.s, kEnterOrSpace); }), EndReason::SysopHangUp);
  // The \r is still unread, so the session ended at Alt-H, and the "a" before it was passed over.
  EXPECT_EQ(bench.m.clock.script.size(), 1u);
}

TEST(WaitForEnter, AltHEndsTheSessionEvenWithACallersByteInTheSamePoll) {
  ConsoleFixture bench;
  bench.StartClock();
  // One step delivers both, so a single poll finds the caller's Enter and the local Alt-H
  // together. If the byte won, the wait would return an answer and the sysop's key would be lost.
  bench.m.clock.Script({{.line = "\r", .keys = {kAltH}}});
  EXPECT_EQ(EndReasonOf([&] { WaitForEnter(bench.s, kEnterOnly); }), EndReason::SysopHangUp);
}

TEST(WaitForEnter, F1ChangesTheStatusLineAndWaitsOn) {
  ConsoleFixture bench;
  bench.StartClock();
  bench.s.statusLayout = StatusLayout::HotKeys;
  bench.m.clock.Script(fake::TypedLocally({kF1, "\r"}));
  EXPECT_EQ(WaitForEnter(bench.s, kEnterOnly), kAnswerEnter);
  EXPECT_EQ(bench.s.statusLayout, StatusLayout::Counters);
  EXPECT_EQ(bench.Cells(25, 1, 11), "UpLoad Kb: ");
}

TEST(WaitForEnter, ShowsTheNewMinutesLeftBeforeWaitingThroughTheMinute) {
  // The time layout while the door idles across a change of minute: the wait
  // that follows the change already shows the minutes then left.
  ConsoleFixture bench;
  // One second before the minute, so the first wait is 1000 ms and the next, from 12:01:00, is
  // 60000 ms.
  bench.m.clock.SetTime(12, 0, 59);
  bench.StartClock();
  bench.s.statusLayout = StatusLayout::Counters;
  ShowStatusLine(bench.s);  // to the time layout
  std::vector<std::string> shownAtEachWait;
  // The hook reads the minutes field as it stands at each wait, so a late redraw would show up as
  // a second 60.
  bench.m.clock.onWait = [&] { shownAtEachWait.push_back(bench.Cells(25, 72, 4)); };
  bench.m.clock.Script({{.advanceSeconds = 1}, {.keys = {"\r"}, .advanceSeconds = 30}});
  EXPECT_EQ(WaitForEnter(bench.s, kEnterOnly), kAnswerEnter);
  EXPECT_EQ(shownAtEachWait, (std::vector<std::string>{" 60 ", " 59 "}));
  EXPECT_EQ(bench.m.clock.waitTimeouts, (std::vector<int>{1000, 60000}));
}

TEST(WaitForEnter, KeepsTheClockWhileWaiting) {
  ConsoleFixture bench;
  bench.StartClock();
  bench.s.statusLayout = StatusLayout::LineAndTime;
  bench.m.clock.Script({{.advanceSeconds = 60}, {.keys = {"\r"}, .advanceSeconds = 60}});
  EXPECT_EQ(WaitForEnter(bench.s, kEnterOnly), kAnswerEnter);
  // Both minutes are charged, yet the field below still shows 59, because the \r arrives with the
  // second change and the wait returns without another redraw.
  EXPECT_EQ(bench.s.clock.minutesUsed, 2);
  EXPECT_EQ(bench.Cells(25, 72, 4), " 59 ");  // rewritten after the first change
  // Each idle pass waited until the next minute, never spinning.
  EXPECT_EQ(bench.m.clock.waitTimeouts, (std::vector<int>{60000, 60000}));
}

}  // namespace
}  // namespace taviron::dual_console
