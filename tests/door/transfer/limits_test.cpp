// Choosing the ratio factors from LIMITS.BBS.
#include "door/transfer/limits.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/bbs_fixtures.h"
#include "tests/support/transfer_fixtures.h"

namespace taviron::transfer {
namespace {

using fixtures::Limits;
using fixtures::LimitsFile;

// The file is scanned in its own order and not sorted: a record applies while its level is not
// above the caller's, a later one replaces it, and the first higher level ends the scan. With 10,
// 30, 20 and level 25 the scan ends at 30, so the 20 is never reached. Where no record applies,
// both factors are 0.
TEST(LimitsSelection, TakesTheLastRecordBeforeTheFirstHigherLevel) {
  struct Case {
    const char* what;
    std::string file;
    std::uint16_t level;
    RatioFactors expected;
  };
  const std::vector<Case> cases = {
      {"10, 20, 30 for 25", LimitsFile({{10, 1, 2}, {20, 3, 4}, {30, 5, 6}}), 25, {3, 4}},
      {"10, 30, 20 for 25 stops at 30",
       LimitsFile({{10, 1, 2}, {30, 5, 6}, {20, 3, 4}}),
       25,
       {1, 2}},
      {"equal level applies", LimitsFile({{10, 1, 2}, {20, 3, 4}}), 20, {3, 4}},
      {"65535 takes the last record",
       LimitsFile({{0, 1, 1}, {500, 2, 2}, {65535, 7, 8}}),
       65535,
       {7, 8}},
      {"65535 above every record", LimitsFile({{0, 1, 1}, {500, 2, 9}}), 65535, {2, 9}},
      {"0 takes the level-0 records", LimitsFile({{0, 1, 1}, {0, 4, 5}, {10, 9, 9}}), 0, {4, 5}},
      {"0 below the first record", LimitsFile({{5, 9, 9}}), 0, {0, 0}},
      {"below the first record", LimitsFile({{10, 9, 9}, {20, 9, 9}}), 5, {0, 0}},
      {"no records", "", 100, {0, 0}},
      // Levels are unsigned: 40000 and 50000 do not turn negative.
      {"levels above 32767",
       LimitsFile({{100, 1, 1}, {40000, 2, 2}, {50001, 3, 3}}),
       50000,
       {2, 2}},
      {"factors up to 255", LimitsFile({{1, 255, 255}}), 1, {255, 255}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SelectRatioFactors(c.file, c.level), c.expected) << c.what;
  }
}

// A record counts only when all its 73 bytes are there. Level 20 would apply to 25, so accepting a
// shortened record would show as {3, 4} instead of {1, 2}.
TEST(LimitsSelection, ARecordCutShortContributesNothing) {
  const std::string whole = LimitsFile({{10, 1, 2}});
  const std::string next = fixtures::LimitsRecordBytes({20, 3, 4});
  // 21 bytes still hold both factors, 72 all but the last spare byte.
  for (std::size_t kept : {2u, 19u, 21u, 72u}) {
    EXPECT_EQ(SelectRatioFactors(whole + next.substr(0, kept), 25), (RatioFactors{1, 2}))
        << kept << " bytes of the last record";
  }
  // With no whole record before it, the cut one leaves both factors at 0.
  EXPECT_EQ(SelectRatioFactors(next.substr(0, 72), 25), (RatioFactors{0, 0}));
}

TEST(LimitsFileReading, ReadsTheSystemDirectoryFile) {
  fake::FakeFileSystem files;
  // The 30 bytes at the end are less than one record and must not disturb the three whole ones.
  files.Put(fixtures::kLimitsPath,
            LimitsFile({{10, 1, 2}, {20, 3, 4}, {30, 5, 6}}) + std::string(30, '\x01'));
  EXPECT_EQ(ReadRatioFactors(files, fixtures::kSystemDir, 25), (RatioFactors{3, 4}));
  // The directory argument decides which file is read; one without the file gives zeros, not an
  // error.
  EXPECT_EQ(ReadRatioFactors(files, "C:\\OTHER", 25), (RatioFactors{0, 0}));
}

TEST(LimitsFileReading, AMissingOrUnreadableFileHasNoRecords) {
  for (bool exists : {false, true}) {
    fake::FakeFileSystem files;
    if (exists) {
      // The level-0 record would apply to the caller, so 9 and 9 would appear if the unreadable
      // file were used after all.
      files.Put(fixtures::kLimitsPath, LimitsFile({{0, 9, 9}}));
      files.MakeUnreadable(fixtures::kLimitsPath);
    }
    EXPECT_EQ(ReadRatioFactors(files, fixtures::kSystemDir, 25), (RatioFactors{0, 0})) << exists;
  }
}

}  // namespace
}  // namespace taviron::transfer
