// DOS paths turned into host paths over a real directory tree: letter case,
// drive entries, separators, "." and "..", and names that do not exist yet.
#include "layers/platform/dos_path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

#include "tests/support/temp_dir.h"

namespace taviron::platform {
namespace {

namespace fs = std::filesystem;

// root/work is the working directory; its drive_c names root/cdrive and its
// drive_e is a plain directory.
class DosPathTree : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<fixtures::TempDir>("dospath");
    root_ = temp_->Path();
    fs::create_directories(root_ / "work" / "Sub");
    fs::create_directories(root_ / "work" / "drive_e" / "Games");
    fs::create_directories(root_ / "cdrive" / "BBS" / "FILES");
    fs::create_symlink(root_ / "cdrive", root_ / "work" / "drive_c");
    for (const char* file : {"cdrive/BBS/ExitInfo.bbs", "work/Local.TXT", "work/BOTH.TXT",
                             "work/Both.txt", "work/mIXED.TXT", "work/Mixed.txt"}) {
      std::ofstream(root_ / file) << "x";
    }
  }
  void TearDown() override { temp_.reset(); }

  std::string Host(const std::string& relative) const { return (root_ / relative).string(); }

  std::unique_ptr<fixtures::TempDir> temp_;
  fs::path root_;
};

TEST_F(DosPathTree, ResolvesPathsAgainstTheDisk) {
  const DosPathResolver resolver(Host("work"));
  struct Case {
    const char* dos;
    std::string host;
  };
  const Case cases[] = {
      // Letter case ignored in every component, the spelling on disk kept.
      {"C:\\BBS\\EXITINFO.BBS", Host("work/drive_c/BBS/ExitInfo.bbs")},
      {"c:/bbs/exitinfo.BBS", Host("work/drive_c/BBS/ExitInfo.bbs")},
      // Trailing and doubled separators.
      {"C:\\BBS\\FILES\\", Host("work/drive_c/BBS/FILES")},
      {"C:\\\\bbs//files\\\\", Host("work/drive_c/BBS/FILES")},
      // A drive alone is its root; a drive entry may be a plain directory.
      {"C:", Host("work/drive_c")},
      {"e:\\GAMES", Host("work/drive_e/Games")},
      // Names that match nothing keep the spelling given, also below them.
      {"C:\\BBS\\TRLIST.TMP", Host("work/drive_c/BBS/TRLIST.TMP")},
      {"C:\\NoSuch\\Dir\\x.Y", Host("work/drive_c/NoSuch/Dir/x.Y")},
      // "." and ".."; ".." stops at the drive's root.
      {"C:\\BBS\\.\\FILES\\..\\exitinfo.bbs", Host("work/drive_c/BBS/ExitInfo.bbs")},
      {"C:\\..\\..\\bbs", Host("work/drive_c/BBS")},
      // Without a drive: relative to the working directory, which ".." may leave.
      {"local.txt", Host("work/Local.TXT")},
      {"SUB\\..\\LOCAL.TXT", Host("work/Local.TXT")},
      {"..\\CDRIVE\\bbs", Host("cdrive/BBS")},
      {"", Host("work")},
      // An exact match wins over other spellings; otherwise the first of them
      // in byte order.
      {"BOTH.TXT", Host("work/BOTH.TXT")},
      {"Both.txt", Host("work/Both.txt")},
      {"both.txt", Host("work/BOTH.TXT")},
      {"MIXED.TXT", Host("work/Mixed.txt")},
      {"mixed.txt", Host("work/Mixed.txt")},
  };
  for (const Case& c : cases) EXPECT_EQ(resolver.Resolve(c.dos), c.host) << c.dos;
}

// The path as spelled, which files are opened at first: wherever it exists
// it is the path the resolver gives, and a path with "." or ".." has none.
TEST_F(DosPathTree, APathAsSpelledThatExistsIsTheResolvedOne) {
  const DosPathResolver resolver(Host("work"));
  int existing = 0;
  for (const char* dos :
       {"C:\\BBS\\EXITINFO.BBS", "C:\\BBS\\ExitInfo.bbs", "c:/bbs/exitinfo.BBS", "C:\\BBS\\FILES\\",
        "C:\\\\BBS//FILES\\\\", "C:", "e:\\Games", "C:\\BBS\\TRLIST.TMP", "Local.TXT", "BOTH.TXT",
        "Both.txt", "both.txt", "Mixed.txt", "Z:\\BBS", "\\", "", "Sub"}) {
    const std::optional<std::string> spelled = resolver.AsSpelled(dos);
    ASSERT_TRUE(spelled.has_value()) << dos;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(*spelled, error))) continue;
    ++existing;
    EXPECT_EQ(*spelled, resolver.Resolve(dos)) << dos;
  }
  EXPECT_GE(existing, 10);
  for (const char* dos :
       {"C:\\BBS\\.\\EXITINFO.BBS", "C:\\BBS\\FILES\\..\\ExitInfo.bbs", "..\\cdrive"}) {
    EXPECT_FALSE(resolver.AsSpelled(dos).has_value()) << dos;
  }
  EXPECT_EQ(resolver.AsSpelled("C:\\BBS\\ExitInfo.bbs"), Host("work/drive_c/BBS/ExitInfo.bbs"));
}

// Spellings that need a listing of the directory follow every change to it:
// at once after the directory was made, and after it has settled (when its
// listing is kept between lookups).
TEST_F(DosPathTree, CaseInsensitiveLookupsSeeEveryChange) {
  const DosPathResolver resolver(Host("work"));
  const fs::path area = root_ / "cdrive" / "area";
  fs::create_directories(area / "Files");
  const auto expectSpelling = [&](const char* onDisk, const char* when) {
    EXPECT_EQ(resolver.Resolve("C:\\AREA\\FILES\\X.ZIP"),
              Host("work/drive_c/area/") + onDisk + "/X.ZIP")
        << when;
  };
  // "FILES" is not on disk, so each lookup needs the listing of "area".
  expectSpelling("Files", "fresh");
  fs::create_directory(area / "FILEs");  // comes before "Files" in byte order
  expectSpelling("FILEs", "added at once");

  // Once the directory is older than any timestamp step, its listing is kept.
  std::this_thread::sleep_for(std::chrono::milliseconds(4100));
  expectSpelling("FILEs", "settled");
  expectSpelling("FILEs", "settled, again");
  fs::remove(area / "FILEs");
  expectSpelling("Files", "removed");
  std::this_thread::sleep_for(std::chrono::milliseconds(4100));
  expectSpelling("Files", "settled again");
}

TEST_F(DosPathTree, DriveWithoutEntryAndLeadingSeparatorMeanTheHostRoot) {
  const DosPathResolver resolver(Host("work"));
  // The host's /tmp, found through the listing of "/" whatever the case.
  EXPECT_EQ(resolver.Resolve("D:\\TMP"), "/tmp");
  EXPECT_EQ(resolver.Resolve("\\Tmp\\"), "/tmp");
  EXPECT_EQ(resolver.Resolve("/"), "/");
  EXPECT_EQ(resolver.Resolve("Z:\\.."), "/");
}

TEST_F(DosPathTree, RelativeWorkingDirectoryIsMadeAbsolute) {
  const fs::path before = fs::current_path();
  fs::current_path(root_);
  const DosPathResolver resolver("work/");
  fs::current_path(before);
  EXPECT_EQ(resolver.WorkingDirectory(), Host("work"));
  EXPECT_EQ(resolver.Resolve("C:\\BBS"), Host("work/drive_c/BBS"));
}

}  // namespace
}  // namespace taviron::platform
