// Booking a run's tally on the caller's counters and minutes.
#include "door/transfer/accounting.h"

#include <gtest/gtest.h>

#include <vector>

namespace taviron::transfer {
namespace {

// The caller's state before and after booking. The types set the ceilings tested below: 65535 for
// the four counters and 32767 for the minutes.
struct Booked {
  std::uint16_t uploads, downloads, uploadKB, downloadKB;
  std::int16_t minutesUsed;
};

TEST(Accounting, AddsCountsWholeKilobytesAndSendingMinutes) {
  struct Case {
    const char* what;
    Booked before;
    TransferTally tally;
    Booked after;
  };
  // A tally lists uploads, downloads, bytes received, bytes sent, seconds receiving and seconds
  // sending. Bytes are divided by 1000 and seconds by 60, and fractions are dropped after summing:
  // 123456 bytes add 123 KB and 65 s add one minute, so 5 becomes 6. Two files of 600 bytes make 1
  // KB together, though each alone would make none. Sums are held within the range of the field:
  // 65530 + 10 stops at 65535, and 5 - 9 stops at 0.
  const std::vector<Case> cases = {
      {"one download of 123456 bytes in 65 s",
       {0, 0, 0, 0, 5},
       {0, 1, 0, 123456, 0, 65},
       {0, 1, 0, 123, 6}},
      {"two 600-byte files make one KB", {0, 0, 0, 0, 0}, {0, 2, 0, 1200, 0, 20}, {0, 2, 0, 1, 0}},
      {"119 s of sending is one minute", {0, 0, 0, 0, 0}, {0, 3, 0, 0, 0, 119}, {0, 3, 0, 0, 1}},
      {"receiving time is never charged",
       {0, 0, 0, 0, 10},
       {2, 1, 0, 0, 600, 59},
       {2, 1, 0, 0, 10}},
      {"upload bytes", {1, 1, 1, 1, 1}, {3, 0, 2999.9f, 0, 0, 0}, {4, 1, 3, 1, 1}},
      {"counters stop at 65535",
       {65530, 65535, 65000, 65535, 0},
       {10, 1, 1.0e6f, 1000, 0, 0},
       {65535, 65535, 65535, 65535, 0}},
      {"minutes stop at 32767", {0, 0, 0, 0, 32760}, {0, 0, 0, 0, 0, 3600}, {0, 0, 0, 0, 32767}},
      {"a huge log cannot wrap a counter",
       {0, 0, 0, 0, 0},
       {5000000, 5000000, 3.0e12f, 3.0e12f, 0, 1.0e9f},
       {65535, 65535, 65535, 65535, 32767}},
      {"negative byte counts stop at 0",
       {0, 0, 5, 5, 0},
       {0, 0, -9000, -9000, 0, 0},
       {0, 0, 0, 0, 0}},
  };
  // Every row books on a fresh caller and clock, so no sum carries over to the next.
  for (const auto& c : cases) {
    CallerRecord caller;
    caller.uploads = c.before.uploads;
    caller.downloads = c.before.downloads;
    caller.uploadKB = c.before.uploadKB;
    caller.downloadKB = c.before.downloadKB;
    SessionClock clock;
    clock.minutesUsed = c.before.minutesUsed;
    ChargeTally(caller, clock, c.tally);
    EXPECT_EQ(caller.uploads, c.after.uploads) << c.what;
    EXPECT_EQ(caller.downloads, c.after.downloads) << c.what;
    EXPECT_EQ(caller.uploadKB, c.after.uploadKB) << c.what;
    EXPECT_EQ(caller.downloadKB, c.after.downloadKB) << c.what;
    EXPECT_EQ(clock.minutesUsed, c.after.minutesUsed) << c.what;
  }
}

}  // namespace
}  // namespace taviron::transfer
