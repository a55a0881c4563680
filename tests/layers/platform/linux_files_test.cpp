// The host file system under DOS paths: text lines, raw bytes in place,
// whole-file writes, closing everything, and directory searches.
#include "layers/platform/linux/files/linux_files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "layers/platform/ascii_case.h"
#include "layers/platform/dos_path.h"
#include "tests/support/temp_dir.h"

namespace taviron::platform::linux_host {
namespace {

namespace fs = std::filesystem;

// A working directory whose drive_c names a directory beside it.
class MappedDriveC : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<fixtures::TempDir>("files");
    root_ = temp_->Path();
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "c" / "Bbs");
    fs::create_symlink(root_ / "c", root_ / "work" / "drive_c");
    resolver_ = std::make_unique<DosPathResolver>((root_ / "work").string());
    files_ = std::make_unique<LinuxFileSystem>(*resolver_);
  }
  void TearDown() override { temp_.reset(); }

  void Put(const std::string& relative, const std::string& bytes) {
    std::ofstream(root_ / "c" / relative, std::ios::binary) << bytes;
  }
  std::string Get(const std::string& relative) const {
    std::ifstream in(root_ / "c" / relative, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  // The file's lines as ReadLine gives them; the views of ReadLineView, taken
  // by a second reader, must give the same lines.
  std::vector<std::string> Lines(std::string_view dosPath) {
    std::vector<std::string> lines;
    auto reader = files_->OpenText(dosPath);
    if (!reader) return {"<not opened>"};
    while (auto line = reader->ReadLine()) lines.push_back(*line);
    std::vector<std::string> viewed;
    auto viewer = files_->OpenText(dosPath);
    for (std::string_view line; viewer->ReadLineView(line);) viewed.emplace_back(line);
    EXPECT_EQ(viewed, lines) << "lines read as views";
    return lines;
  }
  static std::size_t OpenDescriptors() {
    return static_cast<std::size_t>(std::distance(fs::directory_iterator("/proc/self/fd"), {}));
  }

  std::unique_ptr<fixtures::TempDir> temp_;
  fs::path root_;
  std::unique_ptr<DosPathResolver> resolver_;
  std::unique_ptr<LinuxFileSystem> files_;
};

TEST_F(MappedDriveC, TextLinesEndAtCrLfOrLf) {
  using Lines_ = std::vector<std::string>;
  struct Case {
    std::string bytes;
    Lines_ lines;
  };
  const Case cases[] = {
      {"one\r\ntwo\r\n", {"one", "two"}},
      {"one\ntwo\n", {"one", "two"}},
      {"one\r\ntwo", {"one", "two"}},  // a last line without its end
      {"mixed\nends\r\nhere", {"mixed", "ends", "here"}},
      {"\r\n\n", {"", ""}},
      {"a\rb\r\n", {"a\rb"}},  // a lone CR is part of the line
      {"", {}},
  };
  for (const Case& c : cases) {
    Put("Bbs/TEXT.TXT", c.bytes);
    EXPECT_EQ(Lines("C:\\BBS\\text.txt"), c.lines) << c.bytes;
  }
}

TEST_F(MappedDriveC, LongLinesAndLineEndsSplitAcrossReads) {
  // Line ends placed around 64 KiB, where a buffered reader refills.
  const std::string first(65535, 'a');
  const std::string second(300000, 'b');
  Put("Bbs/LONG.TXT", first + "\r\n" + second + "\r\nend");
  EXPECT_EQ(Lines("C:\\BBS\\LONG.TXT"), (std::vector<std::string>{first, second, "end"}));
}

TEST_F(MappedDriveC, SkippedLinesEndWhereReadLinesDo) {
  // Skipped lines straddle the refills at 64 KiB (the first one between its
  // CR and LF); the last line has no end.
  const std::string first(65535, 'a');
  Put("Bbs/SKIP.TXT", first + "\r\nkept\r\n" + std::string(70000, 'c') + "\nlast\r");
  auto reader = files_->OpenText("C:\\BBS\\SKIP.TXT");
  ASSERT_NE(reader, nullptr);
  std::string_view line;
  EXPECT_TRUE(reader->SkipLine());
  EXPECT_TRUE(reader->ReadLineView(line));
  EXPECT_EQ(line, "kept");
  EXPECT_TRUE(reader->SkipLine());
  EXPECT_TRUE(reader->ReadLineView(line));
  EXPECT_EQ(line, "last\r");  // a CR without its LF stays in the line
  EXPECT_FALSE(reader->SkipLine());
  EXPECT_FALSE(reader->ReadLineView(line));
}

TEST_F(MappedDriveC, ReadsAMillionLines) {
  std::string log;
  for (int i = 0; i < 1000000; ++i) log += "  S  line " + std::to_string(i) + "\r\n";
  Put("Bbs/BIG.LOG", log);
  auto reader = files_->OpenText("c:\\bbs\\big.log");
  ASSERT_NE(reader, nullptr);
  std::size_t count = 0;
  std::string last;
  while (auto line = reader->ReadLine()) {
    ++count;
    last = *line;
  }
  EXPECT_EQ(count, 1000000u);
  EXPECT_EQ(last, "  S  line 999999");
}

TEST_F(MappedDriveC, ExistsForEveryKindOfEntry) {
  Put("Bbs/FILE.TXT", "x");
  Put("Bbs/LOCKED.TXT", "x");
  fs::permissions(root_ / "c" / "Bbs" / "LOCKED.TXT", fs::perms::none);
  fs::create_symlink(root_ / "c" / "gone", root_ / "c" / "Bbs" / "DANGLING");
  for (const char* there :
       {"C:\\BBS\\file.txt", "C:\\BBS\\LOCKED.TXT", "c:\\bbs", "C:\\BBS\\dangling"}) {
    EXPECT_TRUE(files_->Exists(there)) << there;
  }
  EXPECT_FALSE(files_->Exists("C:\\BBS\\NOSUCH.TXT"));
  EXPECT_FALSE(files_->Exists("C:\\NOSUCH\\FILE.TXT"));
}

TEST_F(MappedDriveC, BytesAreReadAndPatchedInPlace) {
  Put("Bbs/EXITINFO.BBS", "0123456789");

  auto reader = files_->OpenBytes("C:\\BBS\\EXITINFO.BBS", false);
  ASSERT_NE(reader, nullptr);
  std::uint8_t buffer[16] = {};
  ASSERT_TRUE(reader->Seek(7));
  EXPECT_FALSE(reader->AtEnd());
  EXPECT_EQ(reader->Read(buffer, sizeof buffer), 3u);  // fewer at the end
  EXPECT_EQ(std::string(buffer, buffer + 3), "789");
  EXPECT_TRUE(reader->AtEnd());
  EXPECT_FALSE(reader->Write(buffer, 1));  // opened for reading only
  EXPECT_EQ(reader->Length(), 10u);

  auto patcher = files_->OpenBytes("c:/bbs/exitinfo.bbs", true);
  ASSERT_NE(patcher, nullptr);
  const std::uint8_t patch[] = {'A', 'B'};
  ASSERT_TRUE(patcher->Seek(3));
  EXPECT_TRUE(patcher->Write(patch, 2));
  EXPECT_EQ(patcher->Read(buffer, 2), 2u);  // the position moved on past the patch
  EXPECT_EQ(std::string(buffer, buffer + 2), "56");
  patcher.reset();
  EXPECT_EQ(Get("Bbs/EXITINFO.BBS"), "012AB56789");  // not truncated

  EXPECT_EQ(files_->OpenBytes("C:\\BBS\\MISSING.BBS", true), nullptr);  // never created
  EXPECT_FALSE(fs::exists(root_ / "c" / "Bbs" / "MISSING.BBS"));
  EXPECT_EQ(files_->OpenBytes("C:\\BBS", false), nullptr);  // a directory
  EXPECT_EQ(files_->OpenText("C:\\BBS"), nullptr);
}

// A stamp is given only once the file's times have settled, the same for
// every opening while the file stays, and withheld again after a change.
TEST_F(MappedDriveC, StampsOfSettledFilesOnly) {
  Put("Bbs/FLSEARCH.BBS", "areas");
  const auto stampOf = [&] { return files_->OpenBytes("C:\\BBS\\FLSEARCH.BBS", false)->Stamp(); };
  EXPECT_FALSE(stampOf().has_value()) << "just written";
  std::this_thread::sleep_for(std::chrono::milliseconds(3100));
  const auto settled = stampOf();
  ASSERT_TRUE(settled.has_value());
  EXPECT_EQ(settled->size, 5u);
  EXPECT_EQ(stampOf(), settled);
  Put("Bbs/FLSEARCH.BBS", "AREAS");
  EXPECT_FALSE(stampOf().has_value()) << "changed: too fresh to vouch for";
}

TEST_F(MappedDriveC, WholeFilesLengthsAndRemoval) {
  Put("Bbs/TRLIST.TMP", "an older and much longer list\r\n");
  EXPECT_TRUE(files_->WriteTextFile("C:\\BBS\\trlist.tmp", "A.ZIP\r\n"));
  EXPECT_EQ(Get("Bbs/TRLIST.TMP"), "A.ZIP\r\n");  // replaced, spelling on disk kept
  EXPECT_TRUE(files_->WriteTextFile("C:\\BBS\\NEW.TMP", ""));
  EXPECT_TRUE(fs::exists(root_ / "c" / "Bbs" / "NEW.TMP"));  // a new name keeps its spelling
  EXPECT_FALSE(files_->WriteTextFile("C:\\NOSUCH\\X.TMP", "x"));

  EXPECT_EQ(files_->FileLength("C:\\BBS\\TRLIST.TMP"), 7u);
  EXPECT_EQ(files_->FileLength("C:\\BBS\\NONE.TMP"), std::nullopt);
  EXPECT_EQ(files_->FileLength("C:\\BBS"), std::nullopt);

  EXPECT_TRUE(files_->IsDirectory("c:\\bbs\\"));
  EXPECT_TRUE(files_->IsDirectory("C:"));
  EXPECT_FALSE(files_->IsDirectory("C:\\BBS\\TRLIST.TMP"));

  EXPECT_TRUE(files_->Remove("C:\\BBS\\TRLIST.TMP"));
  EXPECT_FALSE(files_->Remove("C:\\BBS\\TRLIST.TMP"));
  EXPECT_FALSE(files_->Remove("C:\\BBS"));  // directories are not removed
  EXPECT_TRUE(fs::is_directory(root_ / "c" / "Bbs"));
}

// What a failed open or write tried, as the sysop's log names it: the Linux
// path the DOS path resolved to and the system's reason.
TEST_F(MappedDriveC, AFailureNamesTheLinuxPathAndTheReason) {
  const std::string drive = (root_ / "work" / "drive_c").string();
  fs::create_directories(root_ / "c" / "Bbs" / "Dir.bbs");
  struct Case {
    const char* name;
    std::function<bool(LinuxFileSystem&)> fails;
    std::string failure;
  };
  const Case cases[] = {
      {"a missing text file", [](LinuxFileSystem& f) { return !f.OpenText("C:\\BBS\\NONE.BBS"); },
       drive + "/Bbs/NONE.BBS: No such file or directory"},
      {"a missing file of bytes",
       [](LinuxFileSystem& f) { return !f.OpenBytes("C:\\NOSUCH\\EXITINFO.BBS", false); },
       drive + "/NOSUCH/EXITINFO.BBS: No such file or directory"},
      {"a file in a missing directory",
       [](LinuxFileSystem& f) { return !f.WriteTextFile("C:\\NOWORK\\TRLIST.TMP", "x"); },
       drive + "/NOWORK/TRLIST.TMP: No such file or directory"},
      {"a directory opened as a file",
       [](LinuxFileSystem& f) { return !f.OpenText("C:\\BBS\\DIR.BBS"); },
       drive + "/Bbs/Dir.bbs: Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_TRUE(c.fails(*files_));
    EXPECT_EQ(files_->LastFailure(), c.failure);
  }
}

TEST_F(MappedDriveC, CloseAllClosesFilesStillHeld) {
  Put("Bbs/A.TXT", "one\r\ntwo\r\n");
  const std::size_t before = OpenDescriptors();
  auto text = files_->OpenText("C:\\BBS\\A.TXT");
  auto bytes = files_->OpenBytes("C:\\BBS\\A.TXT", true);
  ASSERT_NE(text, nullptr);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(OpenDescriptors(), before + 2);

  files_->CloseAll();
  EXPECT_EQ(OpenDescriptors(), before);
  // The objects stay safe to use and say that nothing more comes.
  EXPECT_EQ(text->ReadLine(), std::nullopt);
  std::uint8_t byte = 0;
  EXPECT_EQ(bytes->Read(&byte, 1), 0u);
  EXPECT_FALSE(bytes->Write(&byte, 1));
  text.reset();
  bytes.reset();
  EXPECT_EQ(OpenDescriptors(), before);
}

// A file area's directory with everything a search must pass over.
class HostDirSearch : public MappedDriveC {
 protected:
  void SetUp() override {
    MappedDriveC::SetUp();
    const fs::path area = root_ / "c" / "Area";
    fs::create_directories(area / "Sub.txt");
    for (const char* name : {"b.TXT", "A.txt", "a.txt", "c.txt", ".hidden.txt", "README",
                             "long-file-name.text", "_under.txt",
                             "\x81"
                             "ber.txt",
                             "esc\x1b[2J.txt", "new\nline.txt"}) {
      std::ofstream(area / name) << "x";
    }
    fs::create_symlink(area / "c.txt", area / "link.txt");
    fs::create_symlink(area / "Sub.txt", area / "dirlink.txt");
    fs::create_symlink(area / "gone", area / "dangling.txt");
    search_ = std::make_unique<LinuxDirSearch>(*resolver_);
  }

  std::vector<std::string> All(std::string_view pattern) {
    std::vector<std::string> names;
    for (std::string name = search_->MatchFirst(pattern); !name.empty();
         name = search_->MatchNext()) {
      names.push_back(name);
      if (names.size() > 100) break;
    }
    return names;
  }

  std::unique_ptr<LinuxDirSearch> search_;
};

TEST_F(HostDirSearch, ListsReadablePlainFilesInCaseInsensitiveOrder) {
  using Names = std::vector<std::string>;
  // Plain files and links to them; no directories, dot-files, dead links or
  // names with control bytes.
  // In the order of the names in capitals: "_" after the letters, a byte
  // above 127 after every ASCII one.
  EXPECT_EQ(All("C:\\AREA\\*.TXT"),
            (Names{"A.txt", "a.txt", "b.TXT", "c.txt", "link.txt", "_under.txt",
                   "\x81"
                   "ber.txt"}));
  EXPECT_EQ(All("c:/area/*"), (Names{"README"}));
  EXPECT_EQ(All("C:\\Area\\*.TEXT"), (Names{"long-file-name.text"}));
  EXPECT_EQ(All("C:\\AREA\\L*.T*"), (Names{"link.txt", "long-file-name.text"}));
  EXPECT_EQ(All("C:\\AREA\\*.ZIP"), Names{});
  EXPECT_EQ(search_->MatchNext(), "");  // stays empty after the end
}

// A directory of more names than one pass takes: the passes join without a
// name lost or repeated, in the one order, and a new search starts over.
TEST_F(HostDirSearch, LargeDirectoriesComeInOrderAcrossPasses) {
  const fs::path big = root_ / "c" / "Big";
  fs::create_directories(big);
  std::vector<std::string> expected;
  const std::size_t count = LinuxDirSearch::kNamesPerPass * 5 / 2;
  for (std::size_t i = 0; i < count; ++i) {
    // Names in both cases, written in an order unlike the listing's.
    const std::size_t n = (i * 7919) % count;
    const std::string name = (n % 3 == 0 ? "f" : "F") + std::to_string(n) + ".zip";
    std::ofstream(big / name) << "x";
    expected.push_back(name);
  }
  std::ofstream(big / "OTHER.TXT") << "x";
  std::sort(expected.begin(), expected.end(), [](const std::string& a, const std::string& b) {
    return std::pair(UpperAscii(a), a) < std::pair(UpperAscii(b), b);
  });
  for (int round = 0; round < 2; ++round) {
    std::vector<std::string> names;
    for (std::string name = search_->MatchFirst("C:\\BIG\\*.ZIP"); !name.empty();
         name = search_->MatchNext()) {
      names.push_back(name);
      if (names.size() > count) break;
      if (round == 0 && names.size() == 10) break;  // left at a page: the next search starts over
    }
    if (round == 0) {
      EXPECT_EQ(names, std::vector<std::string>(expected.begin(), expected.begin() + 10));
    } else {
      EXPECT_EQ(names, expected);
    }
  }
  EXPECT_EQ(search_->MatchNext(), "");
}

TEST_F(HostDirSearch, PatternWithoutDirectorySearchesTheWorkingDirectory) {
  std::ofstream(root_ / "work" / "TAVIRON.CFG") << "x";
  EXPECT_EQ(All("*.cfg"), (std::vector<std::string>{"TAVIRON.CFG"}));
  EXPECT_EQ(All("C:*.CFG"), std::vector<std::string>{});  // the drive's root holds none
}

TEST_F(HostDirSearch, DirectoriesThatCannotBeSearchedGiveNothing) {
  EXPECT_EQ(search_->MatchFirst("C:\\NOSUCH\\*.*"), "");
  EXPECT_EQ(search_->MatchFirst("C:\\AREA\\README\\*.*"), "");  // a file, not a directory
  EXPECT_EQ(search_->MatchNext(), "");
}

// Runs `check` as the user nobody when the tests run as root, for whom file
// permissions do not bind; directly otherwise. True when the check held.
bool HoldsWithoutRoot(const std::function<bool()>& check) {
  if (::geteuid() != 0) return check();
  const pid_t child = ::fork();
  if (child < 0) return false;
  if (child == 0) {
    if (::setgid(65534) != 0 || ::setuid(65534) != 0) ::_exit(2);
    ::_exit(check() ? 0 : 1);
  }
  int status = 0;
  if (::waitpid(child, &status, 0) != child) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(HostDirSearch, UnreadableFilesAndDirectoriesGiveNothing) {
  // Everyone may reach the tree, so that nobody can search it.
  fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
  const fs::path area = root_ / "c" / "Area";
  fs::permissions(area / "b.TXT", fs::perms::none);
  EXPECT_TRUE(HoldsWithoutRoot([&] {
    return All("C:\\AREA\\B*.TXT").empty() &&
           All("C:\\AREA\\A*.TXT") == std::vector<std::string>{"A.txt", "a.txt"};
  }));
  fs::permissions(area, fs::perms::none);
  EXPECT_TRUE(HoldsWithoutRoot([&] { return search_->MatchFirst("C:\\AREA\\*.*").empty(); }));
  fs::permissions(area, fs::perms::owner_all);
}

}  // namespace
}  // namespace taviron::platform::linux_host
