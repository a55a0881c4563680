// The directory search over a directory of several passes: every kind of
// entry, unreadable files at the edges of the passes and a whole pass of
// them, checked on the worker threads; and the threads themselves (started
// only for large passes, every signal blocked, gone with the search).
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "layers/platform/ascii_case.h"
#include "layers/platform/dos_path.h"
#include "layers/platform/linux/files/linux_files.h"
#include "layers/platform/linux/files/parallel_checks.h"
#include "tests/support/temp_dir.h"

namespace taviron::platform::linux_host {
namespace {

namespace fs = std::filesystem;

enum class Kind { kFile, kLocked, kLinkToFile, kLinkToLocked, kLinkToDirectory, kDirectory, kDead };

struct Entry {
  std::string name;
  Kind kind;
};

bool Shown(Kind kind) {
  return kind == Kind::kFile || kind == Kind::kLinkToFile;
}

bool InSearchOrder(const std::string& a, const std::string& b) {
  return std::pair(UpperAscii(a), a) < std::pair(UpperAscii(b), b);
}

std::vector<std::string> Search(LinuxDirSearch& search, std::string_view pattern) {
  std::vector<std::string> names;
  for (std::string name = search.MatchFirst(pattern); !name.empty(); name = search.MatchNext()) {
    names.push_back(name);
    if (names.size() > 100000) break;
  }
  return names;
}

// Runs `check` in a child as the user nobody when the tests run as root, for
// whom file permissions do not bind; directly otherwise. The child makes its
// own search, so its worker threads are its own.
bool HoldsAsNobody(const std::function<bool()>& check) {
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

// The search's worker threads in this process, by their name.
std::vector<fs::path> Workers() {
  std::vector<fs::path> workers;
  for (const auto& task : fs::directory_iterator("/proc/self/task")) {
    std::string name;
    std::getline(std::ifstream(task.path() / "comm"), name);
    if (name == ParallelChecks::kThreadName) workers.push_back(task.path());
  }
  return workers;
}

// The workers once joined threads have left the task list, which the kernel
// does a moment after the join returns.
std::size_t SettledWorkers() {
  for (int tries = 0; tries < 500 && !Workers().empty(); ++tries) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return Workers().size();
}

std::size_t WorkersExpected() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (::sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 0;
  const std::size_t count = static_cast<std::size_t>(CPU_COUNT(&cpus));
  return count <= 1 ? 0 : std::min<std::size_t>(3, count - 1);
}

class LargeDirSearch : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<fixtures::TempDir>("dirsearch");
    root_ = temp_->Path();
    // Everyone may reach the tree, so that nobody can search it.
    fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                               fs::perms::others_read | fs::perms::others_exec);
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "c" / "Big");
    fs::create_directories(root_ / "c" / "Small");
    fs::create_symlink(root_ / "c", root_ / "work" / "drive_c");
    resolver_ = std::make_unique<DosPathResolver>((root_ / "work").string());
  }

  void Make(const fs::path& directory, const std::vector<Entry>& entries) {
    std::ofstream(directory / "target.dat") << "x";
    std::ofstream(directory / "locked.dat") << "x";
    fs::permissions(directory / "locked.dat", fs::perms::none);
    fs::create_directories(directory / "subdir");
    for (const Entry& entry : entries) {
      const fs::path path = directory / entry.name;
      switch (entry.kind) {
        case Kind::kFile:
        case Kind::kLocked:
          std::ofstream(path) << "x";
          if (entry.kind == Kind::kLocked) fs::permissions(path, fs::perms::none);
          break;
        case Kind::kLinkToFile:
          fs::create_symlink("target.dat", path);
          break;
        case Kind::kLinkToLocked:
          fs::create_symlink("locked.dat", path);
          break;
        case Kind::kLinkToDirectory:
          fs::create_directory_symlink("subdir", path);
          break;
        case Kind::kDirectory:
          fs::create_directories(path);
          break;
        case Kind::kDead:
          fs::create_symlink("nowhere.dat", path);
          break;
      }
    }
  }

  std::unique_ptr<fixtures::TempDir> temp_;
  fs::path root_;
  std::unique_ptr<DosPathResolver> resolver_;
};

// Every kind of entry once, names that differ only in case, and enough
// files for five passes; the passes take the names that may be files
// (not directories) in order, so the unreadable ones are placed by their
// place among those: the last of the first pass and the first of the
// second, the whole third pass, and the last name of all.
TEST_F(LargeDirSearch, HandsOutEveryReadableFileInOrderAcrossPasses) {
  constexpr std::size_t kPass = LinuxDirSearch::kNamesPerPass;
  std::vector<Entry> entries = {
      {"CASE.ZIP", Kind::kFile},       {"case.zip", Kind::kFile},
      {"Case.Zip", Kind::kLocked},     {"cAse.zip", Kind::kLinkToFile},
      {"DIR.ZIP", Kind::kDirectory},   {"DIRLINK.ZIP", Kind::kLinkToDirectory},
      {"LINK.ZIP", Kind::kLinkToFile}, {"LINKLOCK.ZIP", Kind::kLinkToLocked},
      {"GONE.ZIP", Kind::kDead},       {"OTHER.TXT", Kind::kFile},
      {"zz-last.zip", Kind::kLocked},
  };
  // Files in both cases, written in an order unlike the search's.
  const std::size_t bulk = kPass * 4 + 40;
  for (std::size_t i = 0; i < bulk; ++i) {
    const std::size_t n = (i * 7919) % bulk;
    char name[16];
    std::snprintf(name, sizeof name, n % 3 == 0 ? "n%05zu.zip" : "N%05zu.ZIP", n);
    entries.push_back({name, Kind::kFile});
  }
  // The order the passes cut: names that may lead to a file.
  std::vector<std::size_t> candidates;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const bool matches = entries[i].name.size() > 4 &&
                         UpperAscii(entries[i].name).substr(entries[i].name.size() - 4) == ".ZIP";
    if (matches && entries[i].kind != Kind::kDirectory) candidates.push_back(i);
  }
  std::sort(candidates.begin(), candidates.end(), [&](std::size_t a, std::size_t b) {
    return InSearchOrder(entries[a].name, entries[b].name);
  });
  ASSERT_GT(candidates.size(), kPass * 4);
  std::set<std::size_t> lockedPlaces = {kPass - 1, kPass};
  for (std::size_t place = 2 * kPass; place < 3 * kPass; ++place) lockedPlaces.insert(place);
  for (std::size_t place : lockedPlaces) {
    ASSERT_EQ(entries[candidates[place]].name[0] | 0x20, 'n');
    entries[candidates[place]].kind = Kind::kLocked;
  }
  Make(root_ / "c" / "Big", entries);

  std::vector<std::string> shown;
  std::vector<std::string> plainFiles;  // what root may read
  for (const std::size_t i : candidates) {
    const Kind kind = entries[i].kind;
    if (Shown(kind)) shown.push_back(entries[i].name);
    if (Shown(kind) || kind == Kind::kLocked || kind == Kind::kLinkToLocked) {
      plainFiles.push_back(entries[i].name);
    }
  }
  ASSERT_EQ(shown.front(), "CASE.ZIP");
  ASSERT_EQ(shown[1], "cAse.zip");
  ASSERT_EQ(shown[2], "case.zip");

  if (::geteuid() == 0) {
    LinuxDirSearch search(*resolver_);
    EXPECT_EQ(Search(search, "C:\\BIG\\*.ZIP"), plainFiles) << "as root every plain file reads";
  }
  EXPECT_TRUE(HoldsAsNobody([&] {
    LinuxDirSearch search(*resolver_);
    const std::vector<std::string> found = Search(search, "c:\\big\\*.zip");
    const bool same = found == shown && Search(search, "C:\\BIG\\*.ZIP") == shown;
    if (!same) {
      std::fprintf(stderr, "found %zu names, expected %zu\n", found.size(), shown.size());
      for (std::size_t i = 0; i < std::min(found.size(), shown.size()); ++i) {
        if (found[i] != shown[i]) {
          std::fprintf(stderr, "first difference at %zu: %s, expected %s\n", i, found[i].c_str(),
                       shown[i].c_str());
          break;
        }
      }
    }
    return same;
  }));
}

// A pass of only unreadable names, with more names after it: the search
// goes on to them; and one with nothing after it ends the search.
TEST_F(LargeDirSearch, APassOfUnreadableNamesIsPassedOver) {
  constexpr std::size_t kPass = LinuxDirSearch::kNamesPerPass;
  std::vector<Entry> entries;
  for (std::size_t n = 0; n < kPass + 3; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "F%05zu.ZIP", n);
    entries.push_back({name, n < kPass || n == kPass + 2 ? Kind::kLocked : Kind::kFile});
  }
  Make(root_ / "c" / "Big", entries);
  EXPECT_TRUE(HoldsAsNobody([&] {
    LinuxDirSearch search(*resolver_);
    return Search(search, "C:\\BIG\\*.ZIP") ==
               std::vector<std::string>{entries[kPass].name, entries[kPass + 1].name} &&
           Search(search, "C:\\BIG\\F00*.ZIP").empty();
  }));
}

// Threads only for a pass large enough, every signal blocked in them, the
// caller's own mask as it was, and none left once the search is gone.
TEST_F(LargeDirSearch, WorkersStartForLargePassesOnlyAndBlockSignals) {
  std::vector<Entry> few;
  for (std::size_t n = 0; n + 1 < LinuxDirSearch::kParallelChecks; ++n) {
    few.push_back({"S" + std::to_string(n) + ".ZIP", Kind::kFile});
  }
  Make(root_ / "c" / "Small", few);
  std::vector<Entry> many;
  for (std::size_t n = 0; n < 3 * LinuxDirSearch::kParallelChecks; ++n) {
    many.push_back({"B" + std::to_string(n) + ".ZIP", Kind::kFile});
  }
  Make(root_ / "c" / "Big", many);

  sigset_t before;
  ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &before), 0);
  ASSERT_EQ(SettledWorkers(), 0U);
  {
    auto search = std::make_unique<LinuxDirSearch>(*resolver_);
    EXPECT_EQ(Search(*search, "C:\\SMALL\\*.ZIP").size(), few.size());
    EXPECT_TRUE(Workers().empty()) << "a small directory starts no thread";
    EXPECT_EQ(Search(*search, "C:\\BIG\\*.ZIP").size(), many.size());
    const std::vector<fs::path> workers = Workers();
    EXPECT_EQ(workers.size(), WorkersExpected());
    for (const fs::path& task : workers) {
      std::ifstream status(task / "status");
      unsigned long long blocked = 0;
      for (std::string line; std::getline(status, line);) {
        if (line.rfind("SigBlk:", 0) == 0) blocked = std::stoull(line.substr(7), nullptr, 16);
      }
      for (int signal : {SIGHUP, SIGINT, SIGTERM, SIGCHLD, SIGALRM, SIGPIPE, SIGUSR1, SIGWINCH}) {
        EXPECT_NE(blocked & (1ULL << (signal - 1)), 0U) << "signal " << signal << " in a worker";
      }
    }
    sigset_t after;
    ASSERT_EQ(::pthread_sigmask(SIG_SETMASK, nullptr, &after), 0);
    for (int signal = 1; signal < 32; ++signal) {
      EXPECT_EQ(::sigismember(&after, signal), ::sigismember(&before, signal)) << signal;
    }
    // Another search of the same directory takes the same workers.
    const auto fromB1 = std::count_if(many.begin(), many.end(), [](const Entry& entry) {
      return entry.name.rfind("B1", 0) == 0;
    });
    ASSERT_GE(static_cast<std::size_t>(fromB1), LinuxDirSearch::kParallelChecks);
    EXPECT_EQ(Search(*search, "C:\\BIG\\B1*.ZIP").size(), static_cast<std::size_t>(fromB1));
    EXPECT_EQ(Workers().size(), WorkersExpected());
  }
  EXPECT_EQ(SettledWorkers(), 0U) << "the workers are joined with the search";
}

}  // namespace
}  // namespace taviron::platform::linux_host
