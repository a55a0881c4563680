// A ZMODEM session spotted in either direction, and the relay's
// adaptations as a whole: the terminal found out before the door's first
// byte, each adaptation in force for its kind of terminal, and none of them
// touching a transfer's bytes.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "layers/telnet/caller_adaptations.h"
#include "layers/telnet/transfer_spotter.h"

namespace taviron::telnet {
namespace {

using namespace std::string_literals;
using std::chrono::milliseconds;

const Instant kStart = Instant{} + std::chrono::hours(1);

Instant At(int ms) {
  return kStart + milliseconds(ms);
}

// Hex headers as lrzsz writes them: ZRQINIT, ZRINIT, ZFIN.
const std::string kZrqinit =
    "**\x18"
    "B00000000000000\r\x8a\x11";
const std::string kZrinit =
    "**\x18"
    "B0100000023be50\r\x8a\x11";
const std::string kZfin =
    "**\x18"
    "B0800000000022d\r\x8a";

std::string EveryByte() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value));
  return bytes;
}

// Where Advance stops in `bytes` (fed whole, one direction) and whether a
// session runs after it.
struct SpotCase {
  const char* name;
  bool fromCaller;
  std::string bytes;
  std::size_t taken;
  bool running;
};

TEST(TransferSpotting, StartsAtAHexHeaderFromEitherSide) {
  const std::vector<SpotCase> cases = {
      {"the door's sz", false, "rz\r" + kZrqinit, 7, true},
      {"the door's rz", false, kZrinit, 4, true},
      {"the caller's sz", true, "rz\r" + kZrqinit, 7, true},
      {"a third pad", false,
       "***\x18"
       "B01",
       5, true},
      {"one pad is no hex header", false,
       "*\x18"
       "B01",
       5, false},
      {"text with stars", false, "** menu **\x18", 11, false},
      {"a binary header alone", false,
       "*\x18"
       "A\x0a",
       4, false},
  };
  for (const SpotCase& c : cases) {
    TransferSpotter spotter;
    EXPECT_EQ(spotter.Advance(c.bytes, At(0), c.fromCaller), c.taken) << c.name;
    EXPECT_EQ(spotter.Running(), c.running) << c.name;
  }
  // A header cut across reads and sides' bytes between its pieces.
  TransferSpotter spotter;
  EXPECT_EQ(spotter.Advance("*", At(0), false), 1u);
  EXPECT_EQ(spotter.Advance("*\x18", At(0), true), 2u) << "the caller's bytes joined the door's";
  EXPECT_EQ(spotter.Advance("*\x18", At(0), false), 2u);
  EXPECT_FALSE(spotter.Running());
  EXPECT_EQ(spotter.Advance("B01", At(0), false), 1u);
  EXPECT_TRUE(spotter.Running());
}

TEST(TransferSpotting, EndsAfterTheClosingOOACancelOrASilence) {
  {
    TransferSpotter spotter;
    spotter.Advance(kZrqinit, At(0), false);
    ASSERT_TRUE(spotter.Running());
    EXPECT_EQ(spotter.Advance("OO" + EveryByte() + "OO", At(1), false), 260u)
        << "an OO without ZFIN ended it";
    spotter.Advance(kZfin, At(2), false);
    spotter.Advance(kZfin, At(2), true);
    EXPECT_TRUE(spotter.Running());
    EXPECT_EQ(spotter.Advance("OOmenu", At(3), false), 2u);
    EXPECT_FALSE(spotter.Running());
  }
  {
    // The caller's program lost its "OO" (lrzsz flushes its terminal right
    // after it): the door's next screen ends the session, its first byte
    // already the terminal's; the door's ZFIN sent again is still closing.
    TransferSpotter spotter;
    spotter.Advance(kZrinit, At(0), false);
    spotter.Advance(kZfin, At(1), true);
    spotter.Advance(kZfin + "\x11", At(1), false);
    EXPECT_EQ(spotter.Advance(kZfin + "\x1b[2J", At(2), false), kZfin.size());
    EXPECT_FALSE(spotter.Running());
    spotter.Advance(kZrinit, At(3), false);
    spotter.Advance(kZfin, At(3), false);
    EXPECT_EQ(spotter.Advance("\x1b[2J", At(4), false), 0u) << "the ESC went to the transfer";
    EXPECT_FALSE(spotter.Running());
    // Before ZFIN any byte is the transfer's.
    spotter.Advance(kZrinit, At(5), false);
    EXPECT_EQ(spotter.Advance("\x1b[2J menu", At(5), false), 9u);
    EXPECT_TRUE(spotter.Running());
  }
  {
    TransferSpotter spotter;
    spotter.Advance(kZrinit, At(0), false);
    EXPECT_EQ(spotter.Advance("data\x18\x18\x18\x18\x18\x08\x08", At(1), true), 9u);
    EXPECT_FALSE(spotter.Running()) << "five CAN did not end it";
  }
  {
    TransferSpotter spotter;
    spotter.Advance(kZrinit, At(0), false);
    spotter.Advance("x", At(5000), true);
    spotter.Expire(At(5000) + kTransferSilence - milliseconds(1));
    EXPECT_TRUE(spotter.Running());
    EXPECT_EQ(spotter.SilenceEnds(), At(5000) + kTransferSilence);
    spotter.Expire(At(5000) + kTransferSilence);
    EXPECT_FALSE(spotter.Running());
  }
}

// One call's adaptations with what they sent each side so far.
struct Call {
  explicit Call(CharsetChoice choice) : adaptations(choice) { adaptations.Begin(At(0)); }
  void Caller(std::string_view data, int ms) {
    adaptations.FromCaller(data, At(ms), toDoor, toCaller);
  }
  void Door(std::string_view bytes, int ms) { adaptations.FromDoor(bytes, At(ms), toCaller); }
  void Tick(int ms) { adaptations.Tick(At(ms), toDoor, toCaller); }
  CallerAdaptations adaptations;
  std::string toDoor;
  std::string toCaller;
};

TEST(CallerAdaptationsAtTheStart, TheTerminalIsKnownBeforeTheDoorsFirstByte) {
  struct Case {
    const char* name;
    CharsetChoice choice;
    std::string type;
    std::string cursorAnswer;  // empty: none comes
    bool homeAfterClear;
    Charset charset;
    bool probed;
  };
  const std::vector<Case> cases = {
      {"a BBS terminal", CharsetChoice::Auto, "syncterm", "", false, Charset::Cp437, false},
      {"no type", CharsetChoice::Auto, "", "", false, Charset::Cp437, false},
      {"xterm, UTF-8 by its cursor", CharsetChoice::Auto, "xterm", "\x1b[1;2R", true, Charset::Utf8,
       true},
      {"xterm, 8-bit by its cursor", CharsetChoice::Auto, "xterm", "\x1b[1;4R", true,
       Charset::Cp437, true},
      {"xterm that does not answer", CharsetChoice::Auto, "xterm", "", true, Charset::Cp437, true},
      {"a type that says UTF-8", CharsetChoice::Auto, "xterm-utf-8", "", true, Charset::Utf8,
       false},
      {"told UTF-8", CharsetChoice::Utf8, "ansi-bbs", "", false, Charset::Utf8, false},
      {"told code page 437", CharsetChoice::Cp437, "xterm-utf-8", "", true, Charset::Cp437, false},
  };
  for (const Case& c : cases) {
    Call call(c.choice);
    EXPECT_TRUE(call.adaptations.Settling()) << c.name;
    call.Caller("k", 5);  // a key typed at once waits with the door's bytes
    EXPECT_EQ(call.toDoor, "") << c.name;
    call.adaptations.TerminalTypeKnown(c.type, At(10), call.toCaller);
    EXPECT_EQ(call.toCaller, c.probed ? std::string(kCursorProbe) : "") << c.name;
    EXPECT_EQ(call.adaptations.Settling(), c.probed) << c.name;
    if (c.probed) {
      if (!c.cursorAnswer.empty()) {
        call.Caller(c.cursorAnswer, 20);
      } else {
        call.Tick(10 + static_cast<int>(kCursorAnswerWait.count()) - 1);
        EXPECT_TRUE(call.adaptations.Settling()) << c.name;
        call.Tick(10 + static_cast<int>(kCursorAnswerWait.count()));
      }
      EXPECT_EQ(call.toCaller, std::string(kCursorProbe) + std::string(kCursorProbeWipe)) << c.name;
    }
    EXPECT_FALSE(call.adaptations.Settling()) << c.name;
    EXPECT_EQ(call.adaptations.Profile().homeAfterClear, c.homeAfterClear) << c.name;
    EXPECT_EQ(call.adaptations.Profile().charset, c.charset) << c.name;
    call.Tick(3000);
    EXPECT_EQ(call.toDoor, "k") << c.name << ": the early key is lost or changed";
  }
}

TEST(CallerAdaptationsAtTheStart, NoTypeInTimeIsNoType) {
  Call call(CharsetChoice::Auto);
  ASSERT_TRUE(call.adaptations.NextDeadline());
  EXPECT_EQ(*call.adaptations.NextDeadline(), At(0) + kTerminalTypeWait);
  call.Tick(static_cast<int>(kTerminalTypeWait.count()));
  EXPECT_FALSE(call.adaptations.Settling());
  EXPECT_EQ(call.toCaller, "");
  // A late answer changes nothing.
  call.adaptations.TerminalTypeKnown("xterm", At(5000), call.toCaller);
  EXPECT_FALSE(call.adaptations.Profile().homeAfterClear);
}

// A UTF-8 xterm caller: screens and keys adapted, then a download and an
// upload of every byte value pass as they are, both ways, unpaced, and
// afterwards the adaptations are back.
TEST(CallerAdaptationsInATransfer, EveryByteOfBothDirectionsPassesAsItIs) {
  Call call(CharsetChoice::Utf8);
  call.adaptations.TerminalTypeKnown("xterm", At(0), call.toCaller);
  call.Door("\x1b[2J\xC4", 1);
  EXPECT_EQ(call.toCaller, "\x1b[2J\x1b[H\u2500");
  call.Caller("\x7f", 2);
  EXPECT_EQ(call.toDoor, "\b");

  const std::string all = EveryByte() + "\x1b[2J\r\n\x7f\r\0\xE2\x94\x80"s;
  for (const std::string& start : {kZrqinit, kZrinit}) {
    call.toCaller.clear();
    call.toDoor.clear();
    call.Door("text " + start + all, 100);
    EXPECT_TRUE(call.adaptations.TransferRunning());
    call.Caller(kZrinit + all + all, 101);  // unpaced: all of it at once
    call.Door(all + kZfin, 102);
    call.Caller(kZfin, 103);
    call.Door("OO", 104);
    EXPECT_FALSE(call.adaptations.TransferRunning());
    EXPECT_EQ(call.toCaller, "text " + start + all + all + kZfin + "OO");
    EXPECT_EQ(call.toDoor, kZrinit + all + all + kZfin);
  }
  call.toCaller.clear();
  call.toDoor.clear();
  call.Door("\x1b[2J", 200);
  call.Caller("\x7f", 300);
  EXPECT_EQ(call.toCaller, "\x1b[2J\x1b[H");
  EXPECT_EQ(call.toDoor, "\b");
}

// An upload whose "OO" never came: the door's menu after it is adapted
// again from its first byte.
TEST(CallerAdaptationsInATransfer, TheDoorsNextScreenIsAdaptedWhenTheOOWasLost) {
  Call call(CharsetChoice::Utf8);
  call.adaptations.TerminalTypeKnown("xterm", At(0), call.toCaller);
  call.Door(kZrinit, 1);
  call.Caller("rz\r" + kZrqinit + EveryByte() + kZfin, 2);
  call.Door(kZfin, 3);
  call.toCaller.clear();
  call.Door(kZfin + "\x1b[2J\xC4", 4);
  EXPECT_FALSE(call.adaptations.TransferRunning());
  EXPECT_EQ(call.toCaller, kZfin + "\x1b[2J\x1b[H\u2500");
}

TEST(CallerAdaptationsInATransfer, HeldKeysGoFirstOnTheCallersStartAndAreDroppedOnTheDoors) {
  {
    Call call(CharsetChoice::Cp437);
    call.adaptations.TerminalTypeKnown("", At(0), call.toCaller);
    call.Caller("ab", 1);
    EXPECT_EQ(call.toDoor, "a");
    call.Caller("rz\r" + kZrqinit, 2);
    EXPECT_EQ(call.toDoor, "ab" + ("rz\r" + kZrqinit));
  }
  {
    Call call(CharsetChoice::Cp437);
    call.adaptations.TerminalTypeKnown("", At(0), call.toCaller);
    call.Caller("ab", 1);
    call.Door(kZrinit, 2);
    call.Caller("\x18\x18", 3);
    call.Tick(5000);
    EXPECT_EQ(call.toDoor, "a\x18\x18");
  }
}

}  // namespace
}  // namespace taviron::telnet
