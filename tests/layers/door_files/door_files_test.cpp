// The door's caller files: the line speed the door is told, the counters'
// rises, and the files found, refused and written through TAVIRON.CFG.
#include "layers/door_files/door_files.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "layers/door_files/door_dir.h"

namespace taviron::door_files {
namespace {

namespace fs = std::filesystem;

// Checks the values worked out for the door first, then the files, in a temporary tree that the
// DoorDir fixture builds and removes for each test. LocateDoorFiles reads TAVIRON.CFG and gives
// the paths, which WriteDoorFiles then fills from a HostCall; refusals are told by a false result
// and a text in error. A line speed between two of the door's is lowered to the slower one, as
// 14400 to 9600, but one below 75, the slowest shown here, becomes 19200, as 74 and 0 do.
TEST(DoorFiles, RemoteSpeedsAboveTheDoorsFastestAreWrittenAs19200) {
  const struct {
    std::uint32_t host, door;
  } speeds[] = {{38400, 19200}, {115200, 19200}, {19200, 19200}, {19199, 9600},
                {14400, 9600},  {2400, 2400},    {1800, 1800},   {300, 300},
                {75, 75},       {74, 19200},     {0, 19200}};
  for (const auto& s : speeds) EXPECT_EQ(DoorLineSpeed(s.host), s.door) << s.host;
}

TEST(DoorFiles, CountersThatFellCountNoRise) {
  // The second counter fell from 5 to 4 and must give 0; unsigned 16-bit subtraction would give
  // 65535.
  EXPECT_EQ(Rise({5, 5, 5, 5}, {7, 4, 5, 65535}), (Counters{2, 0, 0, 65530}));
}

// A door directory whose SystemDir is C:\BBS.
class DoorDir : public ::testing::Test {
 protected:
  void SetUp() override {
    // An array and not a pointer to a literal, because mkdtemp writes the name it chose into it.
    char pattern[] = "/tmp/taviron-door-files-test.XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    root_ = pattern;
    fs::create_directories(root_ / "door");
    // The directory is bbs in small letters while the configuration says C:\BBS\, so finding it
    // needs a search that ignores case.
    fs::create_directories(root_ / "c" / "bbs");
    // Drive C: is reached through the link drive_c in the door directory, and paths located keep
    // that link in them.
    fs::create_symlink(root_ / "c", root_ / "door" / "drive_c");
    // The first value is the board's name, the third the system directory and the seventh the node
    // number, here with a space before it that must be accepted.
    Write(root_ / "door" / "TAVIRON.CFG",
          "Test BBS\r\n-\r\nC:\\BBS\\\r\nC:\\BBS\\WORK\\\r\n"
          "C:\\BIMODEM\\\r\nC:\\BIMODEM\\BIMODEM.LOG\r\n 2\r\n08:00\r\n22:00\r\n");
  }
  void TearDown() override { fs::remove_all(root_); }

  // Replaces whatever the file held. The stream is a temporary, so the bytes are written out and
  // the file closed before the next statement reads it.
  static void Write(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // A file that cannot be opened reads as empty, so a comparison fails instead of the test
  // stopping.
  static std::string Read(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  fs::path root_;
};

TEST_F(DoorDir, BothFilesAreWrittenWhereTheDoorLooksAndNoTemporaryIsLeft) {
  std::string error;
  const auto door = LocateDoorFiles(root_ / "door", error);
  ASSERT_TRUE(door) << error;
  EXPECT_EQ(fs::path(door->recordPath), root_ / "door" / "drive_c" / "bbs" / "EXITINFO.BBS");
  HostCall call;
  call.userName = "Joe Caller";
  call.securityLevel = 30;
  ASSERT_TRUE(WriteDoorFiles(*door, call, error)) << error;
  const std::vector<std::uint8_t> record = DoorRecord(call);
  // The expected bytes come from the same encoders, so this proves where the files go and that
  // they are whole, not how a record is laid out.
  EXPECT_EQ(Read(door->recordPath), std::string(record.begin(), record.end()));
  EXPECT_EQ(Read(door->dropPath), DoorDropFile(call, "Test BBS"));
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(root_ / "c" / "bbs")) {
    (void)entry;
    ++entries;
  }
  // The record and the drop file; a temporary left behind would make three.
  EXPECT_EQ(entries, 2U);
}

TEST_F(DoorDir, AConfigurationThatPlacesNoFilesIsRefused) {
  std::string error;
  Write(root_ / "door" / "TAVIRON.CFG", "only\r\nthree\r\nvalues\r\n");
  EXPECT_FALSE(LocateDoorFiles(root_ / "door", error));
  EXPECT_NE(error.find("3 values"), std::string::npos) << error;
  // Nine values again, now with bare line feeds, and only the third is wrong: no such directory
  // exists.
  Write(root_ / "door" / "TAVIRON.CFG", "a\nb\nC:\\NOWHERE\nd\ne\nf\n1\nh\ni\n");
  EXPECT_FALSE(LocateDoorFiles(root_ / "door", error));
  EXPECT_NE(error.find("no directory"), std::string::npos) << error;
  // The system directory is valid again, without its closing backslash, so the node number is what
  // gets refused.
  Write(root_ / "door" / "TAVIRON.CFG", "a\nb\nC:\\BBS\nd\ne\nf\n../1\nh\ni\n");
  EXPECT_FALSE(LocateDoorFiles(root_ / "door", error));
  EXPECT_NE(error.find("node number"), std::string::npos) << error;
}

TEST_F(DoorDir, AWholeFileIsReadOnlyWhenPlainAndWithinItsLimit) {
  std::string error;
  Write(root_ / "five", "12345");
  // The limit is inclusive: five bytes pass a limit of 5, and a limit of 4 refuses the file rather
  // than cutting it short.
  EXPECT_EQ(ReadWholeFile(root_ / "five", 5, error), "12345");
  EXPECT_FALSE(ReadWholeFile(root_ / "five", 4, error));
  EXPECT_NE(error.find("longer than 4 bytes"), std::string::npos) << error;
  EXPECT_FALSE(ReadWholeFile(root_ / "door", 100, error));
  EXPECT_NE(error.find("not a plain file"), std::string::npos) << error;
  EXPECT_FALSE(ReadWholeFile(root_ / "missing", 100, error));
  EXPECT_NE(error.find("missing"), std::string::npos) << error;
}

}  // namespace
}  // namespace taviron::door_files
