// The transfer log lines that the bundled program writes, checked against the
// columns that the door reads from them.
#include "layers/file_layouts/transfer_log_line.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/transfer/transfer_log.h"

namespace taviron::bbs_files::transfer_log {
namespace {

TEST(BimodemLog, LinesKeepTheirColumns) {
  struct Case {
    char direction;
    std::uint64_t bytes;
    long seconds;
    std::string name;
    std::string line;
  };
  const std::vector<Case> cases = {
      {'S', 6739, 4, "C:\\FILES\\COMM\\QMTERM24.ZIP",
       "  22-Dec-26S     6739 00:00:04 C:\\FILES\\COMM\\QMTERM24.ZIP\r\n"},
      {'R', 0, 3725, "C:\\UP\\EMPTY.TXT", "  22-Dec-26R        0 01:02:05 C:\\UP\\EMPTY.TXT\r\n"},
      // Values too wide for their columns are held at the largest that fits.
      {'S', 1234567890123, 500000, "BIG", "  22-Dec-26S999999999 99:59:59 BIG\r\n"},
      // A line break in an uploaded name stays inside its own line.
      {'R', 10, 1, "A\r\n  22-Dec-26R999999999 00:00:00 B",
       "  22-Dec-26R       10 00:00:01 A__  22-Dec-26R999999999 00:00:00 B\r\n"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(LogLine("22-Dec-26", c.direction, c.bytes, c.seconds, c.name), c.line) << c.name;
  }
}

// The door's tally reads back every field the writer put in.
TEST(BimodemLog, TheDoorReadsWhatTheProgramWrote) {
  struct Case {
    char direction;
    std::uint64_t bytes;
    long seconds;
  };
  for (const Case c : {Case{kSent, 1, 0}, Case{kSent, kMaxBytes, kMaxSeconds},
                       Case{kReceived, 123456789, 3600 + 2 * 60 + 3}, Case{kSent, 7, 59}}) {
    transfer::TransferTally tally;
    transfer::TallyLogLine(tally, LogLine(LogDate(0), c.direction, c.bytes, c.seconds, "F.ZIP"));
    const bool sent = c.direction == kSent;
    EXPECT_EQ(sent ? tally.sCount : tally.rCount, 1) << c.bytes;
    EXPECT_EQ(sent ? tally.sBytes : tally.rBytes, static_cast<float>(c.bytes)) << c.bytes;
    EXPECT_EQ(sent ? tally.sSeconds : tally.rSeconds, static_cast<float>(c.seconds)) << c.bytes;
    EXPECT_EQ(sent ? tally.rCount : tally.sCount, 0) << c.bytes;
  }
}

TEST(BimodemLog, DateFillsTheNineCharacterField) {
  EXPECT_EQ(LogDate(0).size(), 9u);
}

}  // namespace
}  // namespace taviron::bbs_files::transfer_log
