// The caller record is never damaged by a transfer, whatever the transfer
// program does and whatever happens to EXITINFO.BBS while it runs: every byte
// outside the four counters at 377 to 384 stays, a record that goes away is
// not made anew, and the session goes on to the main menu.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "tests/door/reliability/fake_door.h"
#include "tests/support/bbs_fixtures.h"
#include "tests/support/transfer_fixtures.h"

namespace taviron::reliability {
namespace {

struct Outcome {
  const char* name;
  // What the transfer program does to the machine while it runs.
  std::function<void(fake::FakeMachine&)> program;
  bool recordReadOnly = false;
  // What the record holds afterwards: the new counters of the sent file, any
  // counters (only 377 to 384 may differ), every old byte, or no file.
  enum class Record { Counted, CountersOnly, Unchanged, Gone } record = Record::Unchanged;
};

std::ostream& operator<<(std::ostream& out, const Outcome& outcome) {
  return out << outcome.name;
}

void SendsTheFile(fake::FakeMachine& m) {
  m.files.Put(kLogPath, *m.files.Get(kLogPath) +
                            fixtures::LogText({fixtures::LogLine('S', 1500, 0, 0, 3, "GAME.ZIP")}));
}

class TransferOutcome : public ::testing::TestWithParam<Outcome> {};

TEST_P(TransferOutcome, LeavesTheRecordWholeAndTheDoorRunning) {
  const Outcome& outcome = GetParam();
  FakeDoor door;
  const std::string before = door.Record();
  if (outcome.program) {
    door.m.shell.program = [&](const std::string&) { outcome.program(door.m); };
  }
  // Area 1, GAME.ZIP, the transfer, and item 7 back at the menu.
  door.m.clock.Script(fake::TypedByCaller("11\rgame.zip\r\r2\r7"));
  ReadOnlyFile readOnly(door.m.files, kRecordPath);

  ASSERT_NO_THROW(door.Run(outcome.recordReadOnly ? &readOnly : nullptr));
  ASSERT_EQ(door.m.shell.commands.size(), 1u);
  EXPECT_TRUE(door.Shows("Session Ended successfully!")) << door.ScreenText();
  EXPECT_TRUE(door.m.clock.script.empty());

  const auto after = door.m.files.Get(kRecordPath);
  switch (outcome.record) {
    case Outcome::Record::Gone:
      EXPECT_FALSE(after.has_value()) << "the record was made anew";
      break;
    case Outcome::Record::Unchanged:
      ASSERT_TRUE(after.has_value());
      EXPECT_TRUE(OnlyCountersDiffer(before, *after));
      EXPECT_EQ(after->substr(377, 8), before.substr(377, 8)) << "the counters were written";
      break;
    case Outcome::Record::CountersOnly:
      ASSERT_TRUE(after.has_value());
      EXPECT_TRUE(OnlyCountersDiffer(before, *after));
      break;
    case Outcome::Record::Counted:
      ASSERT_TRUE(after.has_value());
      EXPECT_TRUE(OnlyCountersDiffer(before, *after));
      EXPECT_EQ(fixtures::GetWord(*after, fixtures::exitinfo::kDownloads), 1);
      EXPECT_EQ(fixtures::GetWord(*after, fixtures::exitinfo::kDownloadKB), 1);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, TransferOutcome,
    ::testing::Values(Outcome{"SendsTheFile", SendsTheFile, false, Outcome::Record::Counted},
                      // Died while writing its log: a torn line and junk, no line end.
                      Outcome{"CrashesWritingItsLog",
                              [](fake::FakeMachine& m) {
                                m.files.Put(kLogPath,
                                            *m.files.Get(kLogPath) +
                                                std::string("  01-02-93 S  15\0\xff\x1b", 18));
                              },
                              false, Outcome::Record::CountersOnly},
                      Outcome{"IsMissing", nullptr},
                      Outcome{"LeavesNoLog",
                              [](fake::FakeMachine& m) { m.files.Remove(kLogPath); }},
                      Outcome{"FindsTheRecordReadOnly", SendsTheFile, true},
                      Outcome{"FindsTheRecordGone",
                              [](fake::FakeMachine& m) {
                                SendsTheFile(m);
                                m.files.Remove(kRecordPath);
                              },
                              false, Outcome::Record::Gone},
                      Outcome{"FindsTheRecordUnreadable",
                              [](fake::FakeMachine& m) {
                                SendsTheFile(m);
                                m.files.MakeUnreadable(kRecordPath);
                              }}),
    [](const ::testing::TestParamInfo<Outcome>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace taviron::reliability
