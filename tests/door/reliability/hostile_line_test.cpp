// A hostile line: a megabyte of random bytes from the caller, starting at the
// main menu, in the line editor, at the transfer confirmation and during the
// yell. The bytes walk the door through its screens at random; whatever they
// do, the door must not crash or wait for ever, the caller record keeps its
// bytes, and afterwards the sysop's Alt-H still ends the session.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "tests/door/reliability/fake_door.h"

namespace taviron::reliability {
namespace {

constexpr std::size_t kFloodBytes = 1 << 20;
constexpr std::size_t kChunk = 256;  // bytes arriving between two waits of the door
// The yell sleeps twenty times when nobody answers it.
constexpr int kYellSleeps = 20;
constexpr int kHangUpTries = 3;

struct Context {
  const char* name;
  std::string keys;       // what the caller types to get there
  const char* shows;      // what the screen shows once there
  bool sleeping = false;  // the door waits there in sleeps, not for input
};

std::ostream& operator<<(std::ostream& out, const Context& context) {
  return out << context.name;
}

// Random bytes except "7", the main menu's way out: the session is to end by
// the sysop's hand, so that the test can tell the sysop's keys still work.
std::vector<std::string> Flood(std::uint32_t seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  std::vector<std::string> chunks;
  std::string chunk;
  for (std::size_t i = 0; i < kFloodBytes; ++i) {
    char c;
    do {
      c = static_cast<char>(byte(random));
    } while (c == '7');
    chunk.push_back(c);
    if (chunk.size() == kChunk) {
      chunks.push_back(chunk);
      chunk.clear();
    }
  }
  return chunks;
}

class HostileLine : public ::testing::TestWithParam<Context> {};

TEST_P(HostileLine, LeavesTheDoorRunningAndTheSysopInCharge) {
  const Context& context = GetParam();
  FakeDoor door;
  const std::string recordBefore = door.Record();

  door.m.clock.Script(fake::TypedByCaller(context.keys));
  const std::vector<std::string> flood = Flood(static_cast<std::uint32_t>(context.keys.size() + 7));
  for (std::size_t i = 0; i < flood.size(); ++i) {
    fake::InputStep step{.line = flood[i]};
    if (context.sleeping && i < kYellSleeps) {
      // While the yell runs, Ctrl-C from the caller would cut it short.
      std::erase(step.line, '\x03');
      step.atSleep = true;
    }
    door.m.clock.Then(std::move(step));
  }
  for (int i = 0; i < kHangUpTries; ++i) door.m.clock.Then({.keys = {fake::kAltH}});

  // The screen at the wait that lets the flood in; the recorded output is
  // dropped at every wait, so that its size stays bounded.
  const std::size_t floodAndKeys = flood.size() + kHangUpTries;
  std::string screenAtFlood;
  door.m.clock.onWait = [&] {
    if (door.m.clock.script.size() == floodAndKeys) screenAtFlood = door.ScreenText();
    door.m.line.sent.clear();
    door.m.line.drains.clear();
  };

  ASSERT_NO_THROW(door.Run());
  EXPECT_NE(screenAtFlood.find(context.shows), std::string::npos) << screenAtFlood;
  EXPECT_LT(door.m.clock.script.size(), static_cast<std::size_t>(kHangUpTries))
      << "the session ended before the sysop's Alt-H";
  EXPECT_TRUE(door.Shows("Terminated by SysOp!")) << door.ScreenText();
  EXPECT_TRUE(door.m.line.closed);
  EXPECT_TRUE(OnlyCountersDiffer(recordBefore, door.Record()));
}

INSTANTIATE_TEST_SUITE_P(
    Contexts, HostileLine,
    ::testing::Values(Context{"MainMenu", "", "Return to BBS"},
                      Context{"LineEditor", "6", "Type in filename to locate"},
                      Context{"Confirmation", "2", "to Logoff after Download!"},
                      Context{"Yell", "3", "Yelling at sysop, Ctrl-C stops.", true}),
    [](const ::testing::TestParamInfo<Context>& info) { return std::string(info.param.name); });

// Noise that a line can carry for as long as it likes: random bytes that
// choose nothing in the screen where they arrive.
std::string Noise(std::mt19937& random, std::string_view meaningful) {
  std::uniform_int_distribution<int> byte(0, 255);
  std::string noise;
  while (noise.size() < kChunk) {
    const char c = static_cast<char>(byte(random));
    if (meaningful.find(c) == std::string_view::npos) noise.push_back(c);
  }
  return noise;
}

struct NoisyPlace {
  const char* name;
  std::string keys;        // what the caller types to get there
  std::string meaningful;  // the keys that would lead elsewhere
};

std::ostream& operator<<(std::ostream& out, const NoisyPlace& place) {
  return out << place.name;
}

class SysopDuringNoise : public ::testing::TestWithParam<NoisyPlace> {};

// A line that never stops sending (line noise, a caller's runaway program)
// must not lock the sysop out: Alt-H pressed while the bytes keep coming
// ends the session at once.
TEST_P(SysopDuringNoise, AltHEndsTheSessionWhileTheBytesKeepComing) {
  const NoisyPlace& place = GetParam();
  FakeDoor door;
  door.m.clock.Script(fake::TypedByCaller(place.keys));
  std::mt19937 random(11);
  constexpr int kNoisyWaits = 50;
  for (int i = 0; i < kNoisyWaits; ++i) {
    door.m.clock.Then({.line = Noise(random, place.meaningful), .keys = {fake::kAltH}});
  }
  ASSERT_NO_THROW(door.Run()) << "the sysop's Alt-H was lost in the noise";
  EXPECT_TRUE(door.Shows("Terminated by SysOp!")) << door.ScreenText();
  EXPECT_GT(door.m.clock.script.size(), static_cast<std::size_t>(kNoisyWaits - 2));
}

INSTANTIATE_TEST_SUITE_P(
    Noise, SysopDuringNoise,
    ::testing::Values(NoisyPlace{"MainMenu", "", "1234567"}, NoisyPlace{"LineEditor", "6", "\r\b"},
                      NoisyPlace{"Confirmation", "2", "\r!aA"}, NoisyPlace{"HelpPage", "4", "\r"}),
    [](const ::testing::TestParamInfo<NoisyPlace>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace taviron::reliability
