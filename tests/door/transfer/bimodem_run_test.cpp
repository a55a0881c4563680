// A run of the transfer program on the fake machine: the list it is given,
// its command line, the accounting from its log and the write-back.
#include "door/transfer/bimodem_run.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/support/bbs_fixtures.h"
#include "tests/support/transfer_fixtures.h"

namespace taviron::transfer {
namespace {

using fixtures::kBiModemLog;
using fixtures::kTransferList;
using fixtures::LogLine;
using fixtures::LogText;

// A stand-in transfer program: records the list it finds and appends lines
// to the log.
struct StandIn {
  // One entry for each start of the program. An empty optional means that no list file was there
  // at that moment, which is different from a list with no text.
  std::vector<std::optional<std::string>> listsSeen;
  std::vector<std::string> appended;
  bool createLog = true;

  void Install(fixtures::TransferFixture& bench) {
    // The lambda keeps a pointer to this object and a reference to the bench, so both must outlive
    // the run. In return a test can change appended or createLog after Install, even between two
    // runs, and the next run uses the new values.
    bench.m.shell.program = [this, &bench](const std::string&) {
      listsSeen.push_back(bench.m.files.Get(kTransferList));
      // Reads the old log first and puts it back with the new lines behind it, so lines of earlier
      // runs stay in front and only the tail belongs to this run.
      auto log = bench.m.files.Get(kBiModemLog);
      if (!log && !createLog) return;
      bench.m.files.Put(kBiModemLog, log.value_or("") + LogText(appended));
    };
  }
};

class BiModemRun : public ::testing::Test {
 protected:
  // Tests that need another program or failure mode set it in their own body, after this has run.
  void SetUp() override {
    bench.s.failureMode = FailureMode::FlagAndContinue;  // as the check leaves it
    program.Install(bench);
  }
  // Slices the caller record as it stands in the file, with from counted from 0, so a test can
  // check the written bytes and not just the counters in memory.
  std::string Bytes(std::size_t from, std::size_t count) {
    return bench.ExitInfo().substr(from, count);
  }
  fixtures::TransferFixture bench;
  StandIn program;
};

TEST_F(BiModemRun, GivesTheListAndBooksTheRunsOwnLines) {
  bench.s.areas.rows[0].path = " C:\\FILES";
  bench.Select({"game.zip", "*.txt", "abcdefgh.arj"});
  bench.m.files.Put(kBiModemLog, LogText(fixtures::EarlierRunLines(10)));
  // Of three new lines only the first is booked. The small r line adds receiving time, which is
  // not charged, and the extra R in front of the third shifts its columns so that it is no
  // transfer line at all.
  program.appended = {LogLine('S', 123456, 0, 1, 5), LogLine('r', 1, 0, 3, 0),
                      "R" + LogLine('R', 9000, 0, 0, 1)};
  const std::string before = bench.ExitInfo();

  RunBiModemTransfer(bench.s);

  ASSERT_EQ(bench.m.shell.commands,
            (std::vector<std::string>{"C:\\BIMODEM\\BIMODEM /U @C:\\WORK\\TRLIST.TMP"}));
  // Stops the test here if the program did not run exactly once, because the next check reads
  // element 0.
  ASSERT_EQ(program.listsSeen.size(), 1u);
  // Names are padded with spaces to 12 columns, so game.zip gets four, while the full-length
  // abcdefgh.arj gets none. Each line ends in CR LF.
  EXPECT_EQ(program.listsSeen[0], std::optional<std::string>("C:\\FILES\\game.zip    \r\n"
                                                             "C:\\FILES\\*.txt       \r\n"
                                                             "C:\\FILES\\abcdefgh.arj\r\n"));
  // The program saw the list while it ran, so its absence here means it was removed afterwards.
  EXPECT_FALSE(bench.m.files.Exists(kTransferList));

  EXPECT_EQ(bench.s.caller.uploads, 0);
  EXPECT_EQ(bench.s.caller.downloads, 1);
  EXPECT_EQ(bench.s.caller.uploadKB, 0);
  // 123456 bytes are 123.456 KB at 1000 bytes each, and the fraction is dropped. The 65 seconds of
  // sending likewise become 1 minute.
  EXPECT_EQ(bench.s.caller.downloadKB, 123);
  EXPECT_EQ(bench.s.clock.minutesUsed, 1);
  EXPECT_FALSE(bench.s.readErrorFlag);

  // Only the four counters change in the file.
  std::string expected = before;
  // Patches the two changed words into the earlier bytes and compares the whole record, so a stray
  // write anywhere else fails too. The upload words need no patch because their counts stay 0.
  fixtures::PutWord(expected, fixtures::exitinfo::kDownloads, 1);
  fixtures::PutWord(expected, fixtures::exitinfo::kDownloadKB, 123);
  EXPECT_EQ(bench.ExitInfo(), expected);
}

// Each run's tally goes to the system log as charged: whole kilobytes, whole
// minutes of the sending time only.
TEST_F(BiModemRun, LogsEachRunsTally) {
  // Fractions are dropped after adding up: 123456 + 999 = 124455 bytes give 124 KB, where rounding
  // each file would give 123. Sending took 65 + 60 = 125 seconds, so 2 minutes; the 10 minutes on
  // the R and r lines are not charged.
  program.appended = {LogLine('S', 123456, 0, 1, 5), LogLine('S', 999, 0, 1, 0),
                      LogLine('R', 9000, 0, 7, 0), LogLine('r', 1, 0, 3, 0)};
  RunBiModemTransfer(bench.s);
  // The second message must show this run alone. Its 1500 bytes become 1 KB, and receiving for a
  // second charges nothing.
  program.appended = {LogLine('R', 1500, 0, 0, 1)};
  RunBiModemTransfer(bench.s);
  EXPECT_EQ(bench.m.log.lines,
            (std::vector<std::string>{
                "Transfer: sent 2 files, 124 KB; received 1 file, 9 KB; 2 minutes charged",
                "Transfer: sent 0 files, 0 KB; received 1 file, 1 KB; 0 minutes charged"}));
}

TEST_F(BiModemRun, ShowsTheMessageBeforeTheProgramRuns) {
  bench.Select({"game.zip"});
  std::string sentBeforeRun;
  bench.m.shell.program = [&](const std::string&) { sentBeforeRun = bench.m.line.sent; };
  RunBiModemTransfer(bench.s);
  EXPECT_EQ(sentBeforeRun,
            "\x1b[31;40;1m"  // bright red
            "\r\n\r"         // an empty line
            "Start BiModem at your side now...\r\n\r");
  // Equal to the earlier copy, so nothing more goes to the caller after the program returns.
  EXPECT_EQ(bench.m.line.sent, sentBeforeRun);
  EXPECT_EQ(bench.m.screen.RowText(2).substr(0, 33), "Start BiModem at your side now...");
  EXPECT_EQ(bench.m.screen.At(2, 1).foreground, 12);
}

// The runs add one to each count: uploads 3, downloads 300 (2C 01), upload KB 1 and download KB
// 256 (00 01). The last two pairs would look alike with the bytes swapped and the fields
// exchanged, so both order and position are tested.
TEST_F(BiModemRun, WritesTheCountersLowByteFirst) {
  bench.Select({"a.zip"});
  bench.s.caller.uploads = 2;
  bench.s.caller.downloads = 299;
  bench.s.caller.uploadKB = 0;
  bench.s.caller.downloadKB = 255;
  program.appended = {LogLine('R', 1000, 0, 0, 10), LogLine('S', 1000, 0, 0, 10)};
  RunBiModemTransfer(bench.s);
  // The explicit length 8 is needed because the text holds zero bytes, at which a plain C string
  // would end.
  EXPECT_EQ(Bytes(377, 8), std::string("\x03\x00\x2C\x01\x01\x00\x00\x01", 8));
}

// Each counter is pushed past its end: downloads would be 65534 + 3, and the minutes 32000 +
// 11939. The words stop at 65535, but the minutes already stop at 32767, the largest signed 16-bit
// value.
TEST_F(BiModemRun, CountersStopAtTheirLargestValueInMemoryAndInTheFile) {
  bench.Select({"a.zip"});
  bench.s.caller.uploads = 65535;
  bench.s.caller.downloads = 65534;
  bench.s.caller.uploadKB = 65500;
  bench.s.caller.downloadKB = 65535;
  bench.s.clock.minutesUsed = 32000;
  program.appended = {LogLine('R', 999999999, 0, 0, 1), LogLine('S', 999999999, 99, 59, 59),
                      LogLine('S', 1, 99, 0, 0), LogLine('S', 1, 0, 0, 0)};
  RunBiModemTransfer(bench.s);
  EXPECT_EQ(bench.s.caller.uploads, 65535);
  EXPECT_EQ(bench.s.caller.downloads, 65535);
  EXPECT_EQ(bench.s.caller.uploadKB, 65535);
  EXPECT_EQ(bench.s.caller.downloadKB, 65535);
  EXPECT_EQ(bench.s.clock.minutesUsed, 32767);
  EXPECT_EQ(Bytes(377, 8), std::string(8, '\xff'));
}

TEST_F(BiModemRun, AnUploadOnlyRunHasNoListAndStillBooksTheUpload) {
  // Replaces the mode from SetUp. With it the command line carries neither /U nor a list, and the
  // program finds no list file.
  bench.s.failureMode = FailureMode::GeneralError;  // nothing was selected
  bench.m.files.Put(kBiModemLog, LogText(fixtures::EarlierRunLines(2)));
  program.appended = {LogLine('R', 45000, 0, 4, 0)};
  RunBiModemTransfer(bench.s);
  EXPECT_EQ(bench.m.shell.commands, (std::vector<std::string>{"C:\\BIMODEM\\BIMODEM"}));
  EXPECT_EQ(program.listsSeen, (std::vector<std::optional<std::string>>{std::nullopt}));
  EXPECT_EQ(bench.s.caller.uploads, 1);
  EXPECT_EQ(bench.s.caller.uploadKB, 45);
  // The four minutes of receiving leave the caller's time alone; only sending is charged.
  EXPECT_EQ(bench.s.clock.minutesUsed, 0);
  EXPECT_EQ(fixtures::GetWord(bench.ExitInfo(), fixtures::exitinfo::kUploadKB), 45);
}

// The log is counted before the run and read after it, and it may be missing at either point.
// Neither case may throw, set the read error flag or stop the program from running.
TEST_F(BiModemRun, AMissingLogIsAnEmptyLogWithOrWithoutAList) {
  struct Case {
    const char* what;
    bool withList;
    bool programWritesLog;
    std::uint16_t uploads;
  };
  const std::vector<Case> cases = {
      {"upload only, no log before or after", false, false, 0},
      {"upload only, first log written by the run", false, true, 1},
      {"with a list, no log before or after", true, false, 0},
      {"with a list, first log written by the run", true, true, 1},
  };
  for (const auto& c : cases) {
    fixtures::TransferFixture b;
    StandIn p;
    p.createLog = c.programWritesLog;
    p.appended = {LogLine('R', 3000, 0, 0, 5)};
    p.Install(b);
    if (c.withList) {
      b.Select({"a.zip"});
      b.s.failureMode = FailureMode::FlagAndContinue;
    }
    const std::string before = b.ExitInfo();
    ASSERT_NO_THROW(RunBiModemTransfer(b.s)) << c.what;
    EXPECT_EQ(b.m.shell.commands.size(), 1u) << c.what;
    EXPECT_EQ(b.s.caller.uploads, c.uploads) << c.what;
    EXPECT_FALSE(b.s.readErrorFlag) << c.what;
    // With nothing booked, the record must come out byte for byte as it was.
    if (c.uploads == 0) {
      EXPECT_EQ(b.ExitInfo(), before) << c.what;
    }
  }
}

// Ten lines were counted before the run and one is left after it. That line is not taken as new
// although it is a valid download of nine minutes, because lines are told apart by their position
// alone.
TEST_F(BiModemRun, ALogLeftShorterThanBeforeBooksNothing) {
  bench.Select({"a.zip"});
  bench.m.files.Put(kBiModemLog, LogText(fixtures::EarlierRunLines(10)));
  bench.m.shell.program = [&](const std::string&) {
    bench.m.files.Put(kBiModemLog, LogText({LogLine('S', 5000, 0, 9, 0)}));
  };
  RunBiModemTransfer(bench.s);
  EXPECT_EQ(bench.s.caller.downloads, 0);
  EXPECT_EQ(bench.s.clock.minutesUsed, 0);
}

// The work directory does not exist on the fake machine. The command still names the list in it,
// and the run is booked from the log as usual.
TEST_F(BiModemRun, AListThatCannotBeWrittenStillRunsTheProgram) {
  bench.s.config.workDir = "C:\\NOWHERE";
  bench.Select({"a.zip"});
  program.appended = {LogLine('S', 2000, 0, 0, 5)};
  RunBiModemTransfer(bench.s);
  EXPECT_EQ(bench.m.shell.commands,
            (std::vector<std::string>{"C:\\BIMODEM\\BIMODEM /U @C:\\NOWHERE\\TRLIST.TMP"}));
  EXPECT_EQ(bench.s.caller.downloads, 1);
  EXPECT_FALSE(bench.s.readErrorFlag);
}

// Failing to write the record loses neither the count nor the 2 KB in memory, and it does not
// raise the read error flag.
TEST_F(BiModemRun, ACallerRecordThatCannotBeWrittenKeepsTheCountsInMemory) {
  bench.Select({"a.zip"});
  bench.m.files.MakeUnreadable(fixtures::kExitInfoPath);
  program.appended = {LogLine('S', 2000, 0, 0, 5)};
  RunBiModemTransfer(bench.s);
  EXPECT_EQ(bench.s.caller.downloads, 1);
  EXPECT_EQ(bench.s.caller.downloadKB, 2);
  EXPECT_FALSE(bench.s.readErrorFlag);
}

// The starting line must be counted anew before each run. Reading the first line twice would give
// 3 downloads and 14 KB instead of 2 and 10, and 5 minutes instead of 3.
TEST_F(BiModemRun, ASecondRunReadsOnlyItsOwnLines) {
  bench.Select({"a.zip"});
  program.appended = {LogLine('S', 4000, 0, 2, 0)};
  RunBiModemTransfer(bench.s);
  program.appended = {LogLine('S', 6000, 0, 1, 0), LogLine('R', 1000, 0, 0, 1)};
  RunBiModemTransfer(bench.s);
  EXPECT_EQ(bench.s.caller.downloads, 2);
  EXPECT_EQ(bench.s.caller.downloadKB, 10);
  EXPECT_EQ(bench.s.caller.uploads, 1);
  EXPECT_EQ(bench.s.clock.minutesUsed, 3);
  EXPECT_EQ(fixtures::GetWord(bench.ExitInfo(), fixtures::exitinfo::kDownloadKB), 10);
}

}  // namespace
}  // namespace taviron::transfer
