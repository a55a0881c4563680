// What goes back to the host after the door: DOOR.SYS raised by the door's
// rises, a DORINFO host's EXITINFO.BBS given the counters at 377 to 384 and
// nothing else; the door's files found through TAVIRON.CFG as the door
// finds them.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "layers/door_files/door_files.h"
#include "programs/taviron-bridge/bridge_files.h"

namespace taviron::bridge {
namespace {

namespace fs = std::filesystem;
using door_files::DoorDropFile;
using door_files::DoorRecord;
using door_files::LocateDoorFiles;
using door_files::PutCounters;
using door_files::RecordCounters;
using door_files::WriteDoorFiles;

// Tests the way back from door to host at two levels. The first test hands RaiseDoorSysCounters
// whole DOOR.SYS texts, with the text before and the text expected built by the same helper, so a
// change to any other line shows as a mismatch. The fixture's tests use real files in a temporary
// directory and follow all or part of one path: ReadHostFiles, LocateDoorFiles, WriteDoorFiles,
// DoorRaises in place of a door session, then WriteBack. The order counts, since DoorRaises edits
// the record that WriteDoorFiles made.
std::string DoorSysText(const std::string& end, const std::string& downloads,
                        const std::string& today) {
  std::string text;
  for (int line = 1; line <= 52; ++line) {
    std::string value = "v" + std::to_string(line);
    if (line == 1) value = "COM1:";
    if (line == 10) value = "Joe Caller";
    if (line == 2 || line == 15 || line == 19 || line == 28 || line == 31 || line == 48 ||
        line == 49)
      value = "100";
    if (line == 29) value = downloads;
    if (line == 30) value = today;
    text += value + end;
  }
  return text;
}

TEST(BridgeWriteBack, DoorSysGetsTheRisesOnLines29And30Only) {
  const struct {
    const char* what;
    std::string before;
    std::uint64_t downloads, kilobytes;
    std::string after;
  } cases[] = {
      {"LF", DoorSysText("\n", "7", "0"), 2, 150, DoorSysText("\n", "9", "150")},
      {"CR LF", DoorSysText("\r\n", "7", "40"), 1, 5, DoorSysText("\r\n", "8", "45")},
      {"no rise", DoorSysText("\n", "7", "40"), 0, 0, DoorSysText("\n", "7", "40")},
      {"beyond the door's 16 bits", DoorSysText("\n", "70000", "65535"), 3, 600,
       DoorSysText("\n", "70003", "66135")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto raised = RaiseDoorSysCounters(c.before, c.downloads, c.kilobytes);
    ASSERT_TRUE(raised);
    EXPECT_EQ(*raised, c.after);
  }
  // Without a line end after the last line, none is added.
  std::string unended = DoorSysText("\n", "7", "0");
  unended.pop_back();
  std::string expected = DoorSysText("\n", "8", "1");
  expected.pop_back();
  EXPECT_EQ(RaiseDoorSysCounters(unended, 1, 1), expected);
  // A count that is no number gives no text at all, so the caller has nothing to write.
  EXPECT_FALSE(RaiseDoorSysCounters(DoorSysText("\n", "x", "0"), 1, 1));
}

// A host directory and a door directory whose SystemDir is C:\BBS.
class BridgeFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/taviron-bridge-test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "host");
    fs::create_directories(root_ / "door");
    fs::create_directories(root_ / "c" / "bbs");
    fs::create_symlink(root_ / "c", root_ / "door" / "drive_c");
    // The line with the semicolon is no value; nine values follow it. The third is the system
    // directory and the seventh, " 2", is the node number, expected later without its blank and as
    // the 2 in DORINFO2.DEF.
    Write(root_ / "door" / "TAVIRON.CFG",
          "; the door's configuration\r\nTest BBS\r\n-\r\nC:\\BBS\\\r\nC:\\BBS\\WORK\\\r\n"
          "C:\\BIMODEM\\\r\nC:\\BIMODEM\\BIMODEM.LOG\r\n 2\r\n08:00\r\n22:00\r\n");
  }
  // The drive_c link is removed as a link and not followed.
  void TearDown() override { fs::remove_all(root_); }

  static void Write(const fs::path& path, const std::string& bytes) {
    // The temporary stream closes at the end of the statement, so a read right after sees all the
    // bytes.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // What the door does to its record in a session with downloads.
  static void DoorRaises(const std::string& recordPath, const Counters& rise) {
    std::string bytes = Read(recordPath);
    std::vector<std::uint8_t> record(bytes.begin(), bytes.end());
    // The record must be long enough to hold the counters, as the result is used without a test.
    // The sums below are made as int, and the casts bring them back to 16 bits, wrapping past
    // 65535.
    const Counters before = *RecordCounters(record);
    PutCounters(record, {static_cast<std::uint16_t>(before.uploads + rise.uploads),
                         static_cast<std::uint16_t>(before.downloads + rise.downloads),
                         static_cast<std::uint16_t>(before.uploadKB + rise.uploadKB),
                         static_cast<std::uint16_t>(before.downloadKB + rise.downloadKB)});
    Write(recordPath, std::string(record.begin(), record.end()));
  }

  fs::path root_;
};

TEST_F(BridgeFiles, TheDoorsFilesAreWhereTheDoorLooksAndDoorSysIsRaisedAfterwards) {
  const fs::path dropPath = root_ / "host" / "door.sys";
  const std::string hostText = DoorSysText("\n", "7", "40");
  Write(dropPath, hostText);
  std::string error;
  const auto host = ReadHostFiles(dropPath, error);
  ASSERT_TRUE(host) << error;
  const auto door = LocateDoorFiles(root_ / "door", error);
  ASSERT_TRUE(door) << error;
  EXPECT_EQ(door->config.bbsName, "Test BBS");
  EXPECT_EQ(door->config.nodeNumber, "2");
  // The resolver keeps the spelling of the existing directory: c/bbs.
  EXPECT_EQ(door->recordPath, (root_ / "door" / "drive_c" / "bbs" / "EXITINFO.BBS").string());
  EXPECT_EQ(door->dropPath, (root_ / "door" / "drive_c" / "bbs" / "DORINFO2.DEF").string());
  EXPECT_FALSE(HostFilesAreDoorFiles(*host, *door));
  ASSERT_TRUE(WriteDoorFiles(*door, host->call, error)) << error;
  EXPECT_EQ(Read(door->dropPath), DoorDropFile(host->call, "Test BBS"));
  const std::vector<std::uint8_t> record = DoorRecord(host->call);
  EXPECT_EQ(Read(door->recordPath), std::string(record.begin(), record.end()));
  // Nothing but the two files is left in SystemDir.
  EXPECT_EQ(std::distance(fs::directory_iterator(root_ / "c" / "bbs"), fs::directory_iterator()),
            2);

  // Two downloads of 150 KB in all turn 7 into 9 and 40 into 190. The upload rises, 1 and 10, must
  // leave no trace in DOOR.SYS.
  DoorRaises(door->recordPath, {1, 2, 10, 150});
  ASSERT_TRUE(WriteBack(*host, *door, host->call.counters, error)) << error;
  EXPECT_EQ(Read(dropPath), DoorSysText("\n", "9", "190"));
}

TEST_F(BridgeFiles, ADorinfoHostsRecordGetsTheCountersAndNothingElse) {
  const fs::path dropPath = root_ / "host" / "DORINFO1.DEF";
  Write(dropPath, "BBS\nA\nB\nCOM1\n38400 BAUD,N,8,1\n0\nJOE\nCALLER\nCITY\n1\n30\n60\n");
  // A filler other than zero makes a stray write visible. The counters stay filler too, so each
  // one reads 0x4141 before the door runs.
  std::string hostRecord(1317, 'A');
  hostRecord[241] = 3;
  hostRecord[277] = 4;
  hostRecord[451] = hostRecord[452] = 0;
  Write(root_ / "host" / "exitinfo.bbs", hostRecord);
  std::string error;
  const auto host = ReadHostFiles(dropPath, error);
  ASSERT_TRUE(host) << error;
  const auto door = LocateDoorFiles(root_ / "door", error);
  ASSERT_TRUE(door) << error;
  ASSERT_TRUE(WriteDoorFiles(*door, host->call, error)) << error;
  DoorRaises(door->recordPath, {1, 2, 3, 4});
  ASSERT_TRUE(WriteBack(*host, *door, host->call.counters, error)) << error;
  std::string expected = hostRecord;
  // Each counter is stored low byte first: 0x4141 + 1 is 0x4142, written as 42 41, which is "BA".
  expected.replace(377, 8, "BACADAEA");  // 0x4141 raised by 1, 2, 3 and 4
  EXPECT_EQ(Read(root_ / "host" / "exitinfo.bbs"), expected);
}

TEST_F(BridgeFiles, ASystemDirHoldingTheHostsFilesIsSeen) {
  // The host names this file through c/bbs and the door through door/drive_c/bbs, so comparing the
  // path texts would miss that they are one file.
  const fs::path dropPath = root_ / "c" / "bbs" / "DORINFO2.DEF";
  Write(dropPath, "BBS\nA\nB\nCOM1\n38400 BAUD,N,8,1\n0\nJOE\nCALLER\nCITY\n1\n30\n60\n");
  std::string error;
  const auto host = ReadHostFiles(dropPath, error);
  ASSERT_TRUE(host) << error;
  const auto door = LocateDoorFiles(root_ / "door", error);
  ASSERT_TRUE(door) << error;
  EXPECT_TRUE(HostFilesAreDoorFiles(*host, *door));
}

}  // namespace
}  // namespace taviron::bridge
