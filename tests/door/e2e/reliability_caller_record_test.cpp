// The caller record survives whatever the transfer program does and whatever
// happens to EXITINFO.BBS during the run, on the built door: a program that
// crashes, is missing or takes the log away, a record made read-only or
// removed. Every byte outside the counters at 377 to 384 stays, a removed
// record is not made anew, and the session goes on to its normal end.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>

#include "tests/support/e2e/reliability_door.h"

namespace taviron::e2e {
namespace {

namespace fs = std::filesystem;

// Shell lines run as the transfer program, from the door's directory.
constexpr char kReportSent[] =
    "printf '  22-Dec-25S     5000 00:00:03 C:\\\\FILES\\\\COMM\\\\X.ZIP\\r\\n'"
    " >> ../c/BIMODEM/BIMODEM.LOG\n";

// Makes the record unwritable: by its mode, and for root, whom no mode stops,
// by the immutable flag where the file system has one. LOCKED tells the test
// that it worked.
constexpr char kLockRecord[] =
    "chmod 444 ../c/BBS/EXITINFO.BBS\n"
    "if [ \"$(id -u)\" != 0 ] || chattr +i ../c/BBS/EXITINFO.BBS 2>/dev/null; then\n"
    "  touch ../c/BBS/LOCKED\n"
    "fi\n";
const std::string kReportSentThenLock = std::string(kReportSent) + kLockRecord;

struct TransferCase {
  const char* name;
  const char* script;  // nullptr: there is no transfer program at all
  bool recordRemains = true;
  int filesSent = 0;  // checked against the downloads counter when not negative
  bool locksRecord = false;
};

// Takes the immutable flag off the record again, whatever the test did, so
// that the scratch tree can be removed.
class RecordUnlocker {
 public:
  explicit RecordUnlocker(fs::path record) : record_(std::move(record)) {}
  ~RecordUnlocker() { Unlock(); }
  void Unlock() const {
    if (::geteuid() != 0) return;
    const std::string command = "chattr -i '" + record_.string() + "' 2>/dev/null";
    [[maybe_unused]] const int status = std::system(command.c_str());
  }
  RecordUnlocker(const RecordUnlocker&) = delete;
  RecordUnlocker& operator=(const RecordUnlocker&) = delete;

 private:
  fs::path record_;
};

std::ostream& operator<<(std::ostream& out, const TransferCase& run) {
  return out << run.name;
}

class TransferRun : public ::testing::TestWithParam<TransferCase> {};

TEST_P(TransferRun, LeavesTheRecordWholeAndTheSessionGoingOn) {
  const TransferCase& run = GetParam();
  SampleBbs bbs(SampleBbs::Mode::Remote);
  const fs::path program = bbs.DriveC() / "BIMODEM" / "BIMODEM";
  fs::remove(program);
  if (run.script != nullptr) {
    std::ofstream(program) << "#!/bin/sh\n" << run.script;
    fs::permissions(program, fs::perms::owner_all);
  }
  const fs::path record = bbs.DriveC() / "BBS" / "EXITINFO.BBS";
  const RecordUnlocker unlocker(record);
  const std::string before = FileBytes(record);
  const std::uint16_t downloads = bbs.CallerWord(379);

  DoorOnLine door(bbs);
  ASSERT_TRUE(door.WaitForLine("Return to BBS"));
  ASSERT_TRUE(door.CallerTypes("1"));
  ASSERT_TRUE(door.WaitForLine("Select area to download from:"));
  ASSERT_TRUE(door.CallerTypes("1\r"));
  ASSERT_TRUE(door.WaitForLine("Press Enter on an empty line to save files."));
  ASSERT_TRUE(door.CallerTypes("*.zip\r\r"));
  ASSERT_TRUE(door.WaitForLine("SELECT THINGS TO DO:"));
  ASSERT_NO_FATAL_FAILURE(RunTransferFromTheMenu(door));
  ASSERT_TRUE(door.CallerTypes("7"));
  EXPECT_TRUE(door.WaitForLocal("Session Ended successfully!")) << door.Local().Dump();
  EXPECT_EQ(door.WaitForExit(), 0);

  if (run.locksRecord && !fs::exists(bbs.DriveC() / "BBS" / "LOCKED")) {
    GTEST_SKIP() << "the record could not be made unwritable on this file system";
  }
  if (!run.recordRemains) {
    EXPECT_FALSE(fs::exists(record)) << "the record was made anew";
    return;
  }
  unlocker.Unlock();
  fs::permissions(record, fs::perms::owner_read | fs::perms::owner_write);
  std::string after = FileBytes(record);
  ASSERT_EQ(after.size(), before.size());
  after.replace(377, 8, before, 377, 8);
  EXPECT_EQ(after, before) << "bytes outside offsets 377 to 384 changed";
  if (run.filesSent >= 0) {
    EXPECT_EQ(bbs.CallerWord(379), downloads + run.filesSent);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Record, TransferRun,
    ::testing::Values(
        TransferCase{"ProgramCrashesWritingItsLog",
                     "printf '  22-Dec-25S    ' >> ../c/BIMODEM/BIMODEM.LOG\nkill -SEGV $$\n", true,
                     -1},
        TransferCase{"ProgramIsMissing", nullptr},
        TransferCase{"ProgramLeavesNoLog", "rm -f ../c/BIMODEM/BIMODEM.LOG\n"},
        // A file sent, but the counters cannot be written: the record stays.
        TransferCase{"RecordMadeReadOnly", kReportSentThenLock.c_str(), true, 0, true},
        TransferCase{"RecordRemoved", "rm -f ../c/BBS/EXITINFO.BBS\n", false},
        TransferCase{"ProgramSendsAFile", kReportSent, true, 1}),
    [](const ::testing::TestParamInfo<TransferCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace taviron::e2e
