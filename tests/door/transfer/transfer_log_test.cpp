// Counting the transfer log's lines and tallying the lines of one run.
#include "door/transfer/transfer_log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/transfer_fixtures.h"

namespace taviron::transfer {
namespace {

using fixtures::LogLine;

// Starts from an empty tally and adds the lines in order, as one run would.
TransferTally Tally(const std::vector<std::string>& lines) {
  TransferTally tally;
  for (const auto& line : lines) TallyLogLine(tally, line);
  return tally;
}

// Within each pair the r value comes before the s value, so {0, 1, 0, 123456, 0, 65} is one file
// sent with 123456 bytes in 65 seconds.
struct Sums {
  long long rCount, sCount;
  float rBytes, sBytes, rSeconds, sSeconds;
};

// Exact comparison of floats works here because the expected values are whole numbers below 2^24,
// which a float holds without rounding.
void ExpectTally(const TransferTally& t, const Sums& e, const char* what) {
  EXPECT_EQ(t.rCount, e.rCount) << what;
  EXPECT_EQ(t.sCount, e.sCount) << what;
  EXPECT_EQ(t.rBytes, e.rBytes) << what;
  EXPECT_EQ(t.sBytes, e.sBytes) << what;
  EXPECT_EQ(t.rSeconds, e.rSeconds) << what;
  EXPECT_EQ(t.sSeconds, e.sSeconds) << what;
}

// A line is read by fixed columns: two spaces first, the letter in column 12, bytes from 13 and
// time from 23. Capital R and S count a file with its bytes and time, small letters add time
// alone. One more space in front moves the letter to column 13, and a tab in column 1 also rules
// the line out. A line that ends early still counts if its letter is there, with the absent fields
// as 0.
TEST(LogTally, ReadsDirectionBytesAndTimeByColumn) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    Sums expected;
  };
  const std::vector<Case> cases = {
      {"one download", {LogLine('S', 123456, 0, 1, 5)}, {0, 1, 0, 123456, 0, 65}},
      {"one upload", {LogLine('R', 2000, 1, 0, 1)}, {1, 0, 2000, 0, 3601, 0}},
      {"two sends add up",
       {LogLine('S', 600, 0, 0, 30), LogLine('S', 600, 0, 0, 29)},
       {0, 2, 0, 1200, 0, 59}},
      {"r adds only time", {LogLine('r', 5000, 0, 2, 0)}, {0, 0, 0, 0, 120, 0}},
      {"s adds only time", {LogLine('s', 5000, 0, 0, 7)}, {0, 0, 0, 0, 0, 7}},
      {"one leading space", {" " + LogLine('R', 5000, 0, 2, 0)}, {0, 0, 0, 0, 0, 0}},
      {"tab for a space", {"\t " + LogLine('R', 5000, 0, 2, 0).substr(2)}, {0, 0, 0, 0, 0, 0}},
      {"other letter", {LogLine('X', 5000, 0, 2, 0), LogLine('e', 1, 0, 0, 1)}, {0, 0, 0, 0, 0, 0}},
      {"header line", {"BiModem log", "", "  "}, {0, 0, 0, 0, 0, 0}},
      {"ends after the letter", {"  01-02-93 S"}, {0, 1, 0, 0, 0, 0}},
      {"ends inside the byte count", {"  01-02-93 S   123"}, {0, 1, 0, 123, 0, 0}},
      {"ends inside the hours", {"  01-02-93 S     1000 0"}, {0, 1, 0, 1000, 0, 0}},
      {"no number in the fields", {"  01-02-93 Sxxxxxxxxx aa:bb:cc"}, {0, 1, 0, 0, 0, 0}},
      {"binary bytes",
       {std::string("  \x00\xff\x1b\r\x01\x02\x03\x04\x05S\xff\x00", 14)},
       {0, 1, 0, 0, 0, 0}},
      {"number stops at a space", {"  01-02-93 S  12 3456 00:00:09"}, {0, 1, 0, 12, 0, 9}},
  };
  for (const auto& c : cases) ExpectTally(Tally(c.lines), c.expected, c.what);
}

// The characters between hours, minutes and seconds are not checked, so \xff or \xfa may stand
// where a colon does. A sign belongs to its own part: -1:-2:-3 gives -3600 - 120 - 3 = -3723.
TEST(LogTally, ReadsEveryFormOfTheNumberFieldsAsNumbers) {
  // The byte count (columns 13 to 21) and the time (23 to 30) in the forms a
  // transfer program writes and in forms it does not: each must read as the
  // number its text begins with, whatever shortcut the reader takes.
  struct Case {
    std::string bytesField;  // nine columns
    std::string timeField;   // eight columns
    double bytes;
    double seconds;
  };
  const std::vector<Case> cases = {
      {"123456789", "00:00:00", 123456789, 0},
      {"000000001", "00:00:01", 1, 1},
      {"        7", "99:99:99", 7, 99 * 3600 + 99 * 60 + 99},
      {"         ", "12:34:56", 0, 12 * 3600 + 34 * 60 + 56},
      {"  1234567",
       "12\xff"
       "34\xff"
       "56",
       1234567, 12 * 3600 + 34 * 60 + 56},
      {" 1 234567",
       "12\xfa"
       "39\xfa"
       "59",
       1, 12 * 3600 + 39 * 60 + 59},
      {"1 2345678", " 1:02:03", 1, 3723},
      {"12345678 ", "1a:02:03", 12345678, 3723},
      {"   +12345", "1.:2.:3.", 12345, 3723},
      {"   -12345", "-1:-2:-3", -12345, -3723},
      {"  1234.75", "00:00:0 ", 1234.75, 0},
      {"\xff\xff\xff\xff\xff\xff\xff\xff"
       "9",
       "  :  :  ", 0, 0},
      {"       :5", "0\x3a:00:00", 0, 0},
      {"99999999\xfa", "00:01:0\x40", 99999999, 60},
  };
  for (const Case& c : cases) {
    const std::string line = "  01-02-93 S" + c.bytesField + " " + c.timeField;
    // The columns add up to 12 + 9 + 1 + 8. A field typed with the wrong width would shift the
    // rest, so this stops the test before it checks the wrong columns.
    ASSERT_EQ(line.size(), 30u);
    TransferTally tally;
    TallyLogLine(tally, line);
    // The expected value goes through float as well, because 123456789 has no exact float and
    // becomes 123456792.
    EXPECT_EQ(tally.sBytes, static_cast<float>(c.bytes)) << line;
    EXPECT_EQ(tally.sSeconds, static_cast<float>(c.seconds)) << line;
    // Cut short by one column, the time's last digit is gone.
    TransferTally cut;
    // Only the bytes are compared: they lie wholly before the cut, while the time now depends on
    // the digit that was lost.
    TallyLogLine(cut, line.substr(0, 29));
    EXPECT_EQ(cut.sBytes, static_cast<float>(c.bytes)) << line;
  }
}

class LogFile : public ::testing::Test {
 protected:
  // Each call stores the bytes and opens a new reader at the start. Counting and tallying each
  // read through the log, so each needs a reader of its own.
  std::unique_ptr<platform::TextReader> Open(const std::string& bytes) {
    m.files.Put(fixtures::kBiModemLog, bytes);
    return m.files.OpenText(fixtures::kBiModemLog);
  }
  fake::FakeMachine m;
};

// An ending closes a line and does not begin another: "a\r\nb\r\n" has 2 lines, while text after
// the last ending makes one more.
TEST_F(LogFile, CountsEveryLineTheLastOneWithoutAnEnding) {
  struct Case {
    std::string bytes;
    std::uint64_t lines;
  };
  const std::vector<Case> cases = {
      {"", 0}, {"\r\n", 1}, {"a\r\nb\r\nc", 3}, {"a\r\nb\r\n", 2}, {std::string(100000, 'x'), 1},
  };
  for (const auto& c : cases) EXPECT_EQ(CountLogLines(*Open(c.bytes)), c.lines) << c.bytes.size();
}

// The count covers every line, even the shifted last one that tallies nothing. Both functions must
// count alike, or the skip of 10 would start at the wrong line.
TEST_F(LogFile, TalliesOnlyTheLinesAfterTheOldOnes) {
  auto lines = fixtures::EarlierRunLines(10);
  lines.push_back(LogLine('S', 123456, 0, 1, 5));
  lines.push_back(LogLine('R', 1000, 0, 0, 50));
  lines.push_back("R" + LogLine('R', 1000, 0, 0, 50));
  const std::string log = fixtures::LogText(lines);
  ASSERT_EQ(CountLogLines(*Open(log)), 13u);
  ExpectTally(TallyRunLines(*Open(log), 10), {1, 1, 1000, 123456, 50, 65}, "lines 11 to 13");
  // A log that holds no more lines than before gives nothing.
  ExpectTally(TallyRunLines(*Open(log), 13), {0, 0, 0, 0, 0, 0}, "no new line");
  // Four lines are fewer than the ten to skip, so the reader reaches the end first and the tally
  // stays empty.
  ExpectTally(TallyRunLines(*Open(fixtures::LogText(fixtures::EarlierRunLines(4))), 10),
              {0, 0, 0, 0, 0, 0}, "log cut shorter");
}

TEST_F(LogFile, SurvivesHugeAndBrokenLogs) {
  // A run line of a megabyte, then binary noise without any line end.
  std::string log = fixtures::LogText(fixtures::EarlierRunLines(3));
  // The filling stands behind column 30, so the fields in front of it must still be read as usual.
  log += LogLine('S', 700, 0, 0, 1) + std::string(1 << 20, '\xfe') + "\r\n";
  // Byte 10 is replaced by 0 to keep the noise on one line. The lone CR stays in and must not end
  // a line, which makes 3 + 1 + 1 = 5.
  for (int i = 0; i < 256; ++i) log += static_cast<char>(i == '\n' ? 0 : i);
  EXPECT_EQ(CountLogLines(*Open(log)), 5u);
  ExpectTally(TallyRunLines(*Open(log), 3), {0, 1, 0, 700, 0, 1}, "long and binary lines");
}

TEST_F(LogFile, AMillionLinesOfEarlierRuns) {
  std::string log;
  const std::string old = LogLine('S', 1000, 0, 0, 1) + "\r\n";
  // Room for all 1000005 lines at once, so the string does not have to be moved as it grows.
  log.reserve(old.size() * 1000005);
  for (int i = 0; i < 1000000; ++i) log += old;
  const std::uint64_t oldLines = CountLogLines(*Open(log));
  EXPECT_EQ(oldLines, 1000000u);
  for (int i = 0; i < 5; ++i) log += LogLine('R', 2000, 0, 0, 2) + "\r\n";
  // The old lines are all sends and the new ones all receives, so a single old line read by
  // mistake would show in the s sums.
  ExpectTally(TallyRunLines(*Open(log), oldLines), {5, 0, 10000, 0, 10, 0}, "five new lines");
}

}  // namespace
}  // namespace taviron::transfer
