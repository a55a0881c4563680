// A hostile line on the built door: a megabyte of random bytes written into
// the line as fast as it takes them, at the main menu and in the line editor.
// The door must take it without crashing or stalling, hold no more of it
// than its queues allow, and answer the sysop once the line is quiet again.
// (Whether the sysop's keys are heard while the bytes still come is the
// business of the in-process tests in tests/reliability.)
#include <gtest/gtest.h>

#include <cstdlib>
#include <random>
#include <string>

#include "tests/support/e2e/reliability_door.h"

namespace taviron::e2e {
namespace {

constexpr std::size_t kFloodBytes = 1 << 20;
// Growth of the door's peak resident memory that half the flood may cause
// once the other half has been taken: none is needed, since the line's
// queues are full by then; a door that kept what it was sent would grow by
// half a megabyte.
constexpr long kMemoryAllowanceKb = 128;
// Far longer than the door needs for the bytes of its receive queue.
constexpr std::chrono::milliseconds kQuietTime{1500};

struct Place {
  const char* name;
  std::string keys;        // what the caller types to get there
  const char* shows;       // on the local screen once there
  std::string meaningful;  // bytes left out of the flood: they would lead elsewhere
};

std::ostream& operator<<(std::ostream& out, const Place& place) {
  return out << place.name;
}

std::string Flood(std::string_view leftOut) {
  std::mt19937 random(1234);
  std::uniform_int_distribution<int> byte(0, 255);
  std::string flood;
  flood.reserve(kFloodBytes);
  while (flood.size() < kFloodBytes) {
    const char c = static_cast<char>(byte(random));
    if (leftOut.find(c) == std::string_view::npos) flood.push_back(c);
  }
  return flood;
}

// In a sanitizer build, freed memory is held back to catch late uses, so the
// door's memory would grow with every allocation; the door is asked to
// reuse it at once instead. Other builds ignore the setting.
std::string MemoryMeasurable() {
  const char* options = std::getenv("ASAN_OPTIONS");
  std::string setting = "ASAN_OPTIONS=";
  if (options != nullptr && *options != '\0') setting += std::string(options) + ":";
  return setting + "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

class HostileLine : public ::testing::TestWithParam<Place> {};

TEST_P(HostileLine, IsTakenInBoundedMemoryAndTheSysopKeepsControl) {
  const Place& place = GetParam();
  SampleBbs bbs(SampleBbs::Mode::Remote);
  DoorOnLine door(bbs, {MemoryMeasurable()});
  ASSERT_NO_FATAL_FAILURE(ReachPlace(door, place.keys, place.shows));
  // The flood in two halves: what the door holds may not grow with what it
  // was sent, so the second half adds nothing to its peak memory.
  const std::string flood = Flood(place.meaningful);
  const std::string_view halves[2] = {std::string_view(flood).substr(0, flood.size() / 2),
                                      std::string_view(flood).substr(flood.size() / 2)};
  long peakAfterHalf[2] = {0, 0};
  for (int half = 0; half < 2; ++half) {
    std::size_t written = 0;
    ASSERT_TRUE(door.WaitUntil(
        [&] {
          written += door.Offer(halves[half].substr(written));
          return written == halves[half].size();
        },
        std::chrono::seconds(60)))
        << written << " of " << halves[half].size() << " bytes taken\n"
        << door.Local().Dump();
    // Everything the line holds reaches the door, which then works through
    // what its own queue holds, a few thousand bytes at most.
    ASSERT_TRUE(door.WaitUntil([&] { return door.LineBacklog() == 0; }, std::chrono::seconds(30)));
    door.WaitUntil([] { return false; }, kQuietTime);
    peakAfterHalf[half] = door.PeakResidentKb();
  }
  EXPECT_LT(peakAfterHalf[1] - peakAfterHalf[0], kMemoryAllowanceKb)
      << "peak resident memory after half the flood: " << peakAfterHalf[0]
      << " KiB, after all of it: " << peakAfterHalf[1] << " KiB";
  EXPECT_TRUE(door.Local().Shows(place.shows)) << door.Local().Dump();

  ExpectSysopEndsTheSession(door, door.Local().Row(25));
}

INSTANTIATE_TEST_SUITE_P(
    Flood, HostileLine,
    ::testing::Values(Place{"AtTheMainMenu", "", "Return to BBS", "1234567"},
                      Place{"InTheLineEditor", "6", "Type in filename to locate", "\r"}),
    [](const ::testing::TestParamInfo<Place>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace taviron::e2e
