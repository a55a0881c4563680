// Whole confirmed transfers: the check passes, the stand-in transfer program
// runs with its list and appends to its log, and the run is accounted for in
// memory and in EXITINFO.BBS.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/transfer/admission.h"
#include "tests/support/bbs_fixtures.h"
#include "tests/support/transfer_fixtures.h"

namespace taviron::transfer {
namespace {

using fixtures::LogLine;
using fixtures::LogText;

// The four counters stand in the order in which EXITINFO.BBS stores them. The minutes are checked
// in memory only.
struct Counters {
  std::uint16_t uploads, downloads, uploadKB, downloadKB;
  std::int16_t minutesUsed;
};

// The run lines are what the transfer program appends to a log that already holds ten lines. Only
// they may change the counters.
struct RunCase {
  const char* what;
  Counters before;
  std::vector<std::string> runLines;
  Counters after;
};

TEST(ConfirmedRuns, AreAccountedAndWrittenBack) {
  // The last two numbers of a log line are minutes and seconds. In the first row only the S line
  // counts: 123456 bytes give 123 KB and 1:05 gives one minute, while the r line and the line
  // whose first character is overwritten add nothing. In the last row 299 + 1 is 300 and 200 + 56
  // is 256, but 500 received bytes are no whole KB, so that counter stays at 1.
  const std::vector<RunCase> cases = {
      {"10 old lines, 13 after",
       {0, 0, 0, 0, 0},
       {LogLine('S', 123456, 0, 1, 5), LogLine('r', 1, 0, 30, 0),
        "R" + LogLine('R', 9000, 0, 0, 1).substr(1)},
       {0, 1, 0, 123, 1}},
      {"two 600-byte files",
       {0, 0, 0, 0, 0},
       {LogLine('S', 600, 0, 0, 1), LogLine('S', 600, 0, 0, 1)},
       {0, 2, 0, 1, 0}},
      {"119 s of sending",
       {0, 0, 0, 0, 4},
       {LogLine('S', 10, 0, 1, 0), LogLine('S', 10, 0, 0, 59)},
       {0, 2, 0, 0, 5}},
      {"600 s receiving, 59 s sending",
       {0, 0, 0, 0, 4},
       {LogLine('R', 10, 0, 10, 0), LogLine('S', 10, 0, 0, 59)},
       {1, 1, 0, 0, 4}},
      {"r and s count no file",
       {0, 0, 0, 0, 0},
       {LogLine('r', 90000, 0, 0, 30), LogLine('s', 90000, 0, 0, 30)},
       {0, 0, 0, 0, 0}},
      {"3, 300, 1 and 256",
       {2, 299, 1, 200, 0},
       {LogLine('S', 56000, 0, 0, 5), LogLine('R', 500, 0, 0, 5)},
       {3, 300, 1, 256, 0}},
  };
  for (const auto& c : cases) {
    fixtures::TransferFixture b;
    // The blank before the path must be gone from the transfer list, which is compared byte for
    // byte below.
    b.s.areas.rows[0].path = " C:\\FILES";
    b.PutAreaFile("GAME.ZIP", 1000);
    b.PutAreaFile("README.TXT", 500);
    b.PutAreaFile("NOTES.TXT", 500);
    b.Select({"game.zip", "*.txt"});
    b.s.caller.uploads = c.before.uploads;
    b.s.caller.downloads = c.before.downloads;
    b.s.caller.uploadKB = c.before.uploadKB;
    b.s.caller.downloadKB = c.before.downloadKB;
    b.s.clock.minutesUsed = c.before.minutesUsed;
    // High factors keep the ratio rules from refusing the row that starts with 299 downloads
    // against 2 uploads.
    b.m.files.Put(fixtures::kLimitsPath, fixtures::LimitsFile({{0, 255, 200}}));
    // The log is not empty before the run, so accounting has to tell the ten earlier lines from
    // the new ones.
    b.m.files.Put(fixtures::kBiModemLog, LogText(fixtures::EarlierRunLines(10)));
    const std::string exitInfoBefore = b.ExitInfo();

    std::string listSeen;
    // The list is read while the program runs, because it is deleted by the time the check
    // returns.
    b.m.shell.program = [&](const std::string&) {
      listSeen = b.m.files.Get(fixtures::kTransferList).value_or("(none)");
      // Appending is done by writing the old contents and the new lines back as a whole. Dropping
      // the old part would leave the log shorter than it was before the run.
      b.m.files.Put(fixtures::kBiModemLog,
                    *b.m.files.Get(fixtures::kBiModemLog) + LogText(c.runLines));
    };
    b.m.clock.Script({{.line = "\r"}});
    CheckDownloadAdmission(b.s);

    EXPECT_EQ(b.m.shell.commands,
              (std::vector<std::string>{"C:\\BIMODEM\\BIMODEM /U @C:\\WORK\\TRLIST.TMP"}))
        << c.what;
    // A pattern is passed on as one entry and not expanded to the two files it matches. Names are
    // padded to 12 characters: four blanks after game.zip, seven after *.txt.
    EXPECT_EQ(listSeen, "C:\\FILES\\game.zip    \r\nC:\\FILES\\*.txt       \r\n") << c.what;
    EXPECT_FALSE(b.m.files.Exists(fixtures::kTransferList)) << c.what;
    EXPECT_EQ(b.s.caller.uploads, c.after.uploads) << c.what;
    EXPECT_EQ(b.s.caller.downloads, c.after.downloads) << c.what;
    EXPECT_EQ(b.s.caller.uploadKB, c.after.uploadKB) << c.what;
    EXPECT_EQ(b.s.caller.downloadKB, c.after.downloadKB) << c.what;
    EXPECT_EQ(b.s.clock.minutesUsed, c.after.minutesUsed) << c.what;
    EXPECT_FALSE(b.s.readErrorFlag) << c.what;

    const std::string after = b.ExitInfo();
    // The old record is patched with the four new counters and compared as a whole, so a change to
    // another byte, even for the minutes used, fails the test.
    std::string expected = exitInfoBefore;
    fixtures::PutWord(expected, fixtures::exitinfo::kUploads, c.after.uploads);
    fixtures::PutWord(expected, fixtures::exitinfo::kDownloads, c.after.downloads);
    fixtures::PutWord(expected, fixtures::exitinfo::kUploadKB, c.after.uploadKB);
    fixtures::PutWord(expected, fixtures::exitinfo::kDownloadKB, c.after.downloadKB);
    EXPECT_EQ(after, expected) << c.what;
    if (c.after.downloads == 300) {
      // Four words with the low byte first: 3 is 03 00, 300 is 2C 01, 1 is 01 00 and 256 is 00 01.
      // The length 8 is given because the text contains zero bytes.
      EXPECT_EQ(after.substr(377, 8), std::string("\x03\x00\x2C\x01\x01\x00\x00\x01", 8));
    }
  }
}

// A caller with a daily limit of 500 KB takes 350 KB, then asks for the same
// again in the same call: the first run counts towards the daily rule, and
// the record still changes only in its four counters.
TEST(ConfirmedRuns, CountTowardsTheDailyLimitLaterInTheSameSession) {
  fixtures::TransferFixture b;
  b.s.areas.rows[0].path = " C:\\FILES";
  b.PutAreaFile("BIG.ZIP", 350000);
  b.Select({"big.zip"});
  // The first run brings the day to 350 KB, within 500. The second would bring it to 700.
  b.s.caller.dailyLimitKB = 500;
  b.s.caller.todayDownloadKB = 0;
  b.s.caller.uploads = 10;  // the ratios allow it all
  b.s.caller.uploadKB = 1000;
  b.m.files.Put(fixtures::kLimitsPath, fixtures::LimitsFile({{0, 255, 255}}));
  b.m.files.Put(fixtures::kBiModemLog, "");
  const std::string exitInfoBefore = b.ExitInfo();
  int runs = 0;
  // Counting the runs shows whether the second request reached the transfer program.
  b.m.shell.program = [&](const std::string&) {
    ++runs;
    b.m.files.Put(fixtures::kBiModemLog, *b.m.files.Get(fixtures::kBiModemLog) +
                                             LogText({LogLine('S', 350000, 0, 1, 0, "BIG.ZIP")}));
  };

  b.m.clock.Script({{.line = "\r"}});
  CheckDownloadAdmission(b.s);
  ASSERT_EQ(runs, 1);
  // The day's total grows in memory with the booked run. The second check depends on it.
  EXPECT_FLOAT_EQ(b.s.caller.todayDownloadKB, 350.0f);

  // The output of both checks gathers in one string, so the search for the refusal starts where
  // the first check ended.
  const std::size_t sentBefore = b.m.line.sent.size();
  // Enter acknowledges the refusal here. Had the check passed, the same key would have started a
  // second run.
  b.m.clock.Script({{.line = "\r"}});
  CheckDownloadAdmission(b.s);
  EXPECT_EQ(runs, 1) << "the second 350 KB were let through";
  EXPECT_NE(b.m.line.sent.find("You are NOT allowed to download that much today!", sentBefore),
            std::string::npos);

  std::string after = b.ExitInfo();
  ASSERT_EQ(after.size(), exitInfoBefore.size());
  // Putting the old eight counter bytes back leaves a record that must equal the earlier one, so
  // the day's total is not written to it.
  after.replace(377, 8, exitInfoBefore, 377, 8);
  EXPECT_EQ(after, exitInfoBefore) << "bytes outside offsets 377 to 384 changed";
}

}  // namespace
}  // namespace taviron::transfer
