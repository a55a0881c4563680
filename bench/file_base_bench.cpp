// The large file base: the locator's search for *.zip over 2,000 areas of 500
// files each, through the Linux directory search, beside `find DIR -iname
// '*.zip'` over the same directories in the same run. Target: at most 1.2
// times the time of `find`.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "door/areas/area_lines.h"
#include "layers/platform/dos_path.h"
#include "layers/platform/linux/files/linux_files.h"

namespace taviron::bench {
namespace {

constexpr int kAreas = 2000;
constexpr int kFilesPerArea = 500;
// Of every ten names four end in .ZIP (one of them spelled in lower case).
constexpr int kZipPerArea = kFilesPerArea / 10 * 4;

// Where the file base lives: a scratch directory removed at the end, or the
// directory named by TAVIRON_BENCH_FILE_BASE, kept for the next run (writing a
// million files takes minutes).
std::filesystem::path BaseDirectory(std::unique_ptr<ScratchDirectory>& scratch) {
  if (const char* kept = std::getenv("TAVIRON_BENCH_FILE_BASE"); kept != nullptr && *kept != 0) {
    std::filesystem::create_directories(kept);
    return kept;
  }
  scratch = std::make_unique<ScratchDirectory>("taviron-files");
  return scratch->Path();
}

// The BBS's file areas on disk as the BBS spells them, in upper case, under
// drive C: of the door's working directory, and the same areas again in
// lower case under drive D:.
class FileBase {
 public:
  FileBase() : root_(BaseDirectory(scratch_)), resolver_(root_.string()), dirs_(resolver_) {
    // Drive D: first: its directories settle while drive C: is written, as
    // a BBS's directories have long settled when callers search them (the
    // path resolver keeps listings only of directories that have not
    // changed for a few seconds).
    const bool linked = !std::filesystem::exists(root_ / "d");
    if (linked) LinkInLowerCase();
    if (!std::filesystem::exists(root_ / "complete")) {
      Write();
    } else if (linked) {
      std::this_thread::sleep_for(std::chrono::seconds(4));
    }
  }

  std::string FilesDirectory() const { return (root_ / "c" / "FILES").string(); }

  // Every area's matches, as the locator asks for them one area after the
  // other; the number of names found.
  long Locate(const char* pathFormat) {
    long found = 0;
    char path[64];
    FileArea area;
    for (int number = 1; number <= kAreas; ++number) {
      std::snprintf(path, sizeof path, pathFormat, number);
      area.path = path;
      const auto pattern = areas::SearchPatternIn(area, "*.zip");
      for (std::string name = dirs_.MatchFirst(*pattern); !name.empty(); name = dirs_.MatchNext()) {
        ++found;
      }
    }
    return found;
  }

 private:
  // Drive D: holds the same areas under names in lower case, as links to
  // drive C:'s directories.
  void LinkInLowerCase() {
    const std::filesystem::path partial = root_ / "d.partial";
    std::filesystem::remove_all(partial);
    std::filesystem::create_directories(partial / "files");
    char name[32];
    for (int area = 1; area <= kAreas; ++area) {
      std::snprintf(name, sizeof name, "AREA%04d", area);
      const std::filesystem::path target = root_ / "c" / "FILES" / name;
      std::snprintf(name, sizeof name, "area%04d", area);
      std::filesystem::create_directory_symlink(target, partial / "files" / name);
    }
    std::filesystem::rename(partial, root_ / "d");
    std::filesystem::remove(root_ / "drive_d");
    std::filesystem::create_directory_symlink(root_ / "d", root_ / "drive_d");
  }

  void Write() {
    const auto start = std::chrono::steady_clock::now();
    const std::filesystem::path drive = root_ / "c";
    std::filesystem::remove_all(drive);
    std::filesystem::remove(root_ / "drive_c");
    std::filesystem::create_directory(drive);
    std::filesystem::create_directory_symlink(drive, root_ / "drive_c");
    static const char* const kExtensions[10] = {"ZIP", "TXT", "ZIP", "ARJ", "zip",
                                                "LZH", "ZIP", "EXE", "GIF", "DIZ"};
    char name[32];
    for (int area = 1; area <= kAreas; ++area) {
      std::snprintf(name, sizeof name, "AREA%04d", area);
      const std::filesystem::path dir = drive / "FILES" / name;
      std::filesystem::create_directories(dir);
      for (int file = 0; file < kFilesPerArea; ++file) {
        std::snprintf(name, sizeof name, "F%03d%04d.%s", file, area, kExtensions[file % 10]);
        const int fd = ::open((dir / name).c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
        if (fd < 0 || ::write(fd, name, 8) != 8) {
          std::fprintf(stderr, "bench: cannot write %s\n", (dir / name).c_str());
          std::exit(2);
        }
        ::close(fd);
      }
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::fprintf(stderr, "file base of %d areas x %d files written in %.1f s\n", kAreas,
                 kFilesPerArea, seconds);
    std::ofstream(root_ / "complete") << "written\n";
  }

  std::unique_ptr<ScratchDirectory> scratch_;
  std::filesystem::path root_;
  platform::DosPathResolver resolver_;
  platform::linux_host::LinuxDirSearch dirs_;
};

FileBase& Base() {
  static FileBase base;
  return base;
}

void Search(benchmark::State& state, const char* pathFormat) {
  for (auto _ : state) {
    const long found = Base().Locate(pathFormat);
    if (found != static_cast<long>(kAreas) * kZipPerArea) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * kAreas * kFilesPerArea);
}

// Area paths spelled as on disk: each component is found at the first look.
void LocateExactPaths(benchmark::State& state) {
  Search(state, "C:\\FILES\\AREA%04d");
}

// Area paths in lower case, the disk's in capitals: each component is found
// at the second look, under its spelling in capitals.
void LocateFoldedPaths(benchmark::State& state) {
  Search(state, "c:\\files\\area%04d");
}

// Area paths in capitals, the disk's in lower case: each component is found
// in its parent directory's listing, read once and then kept.
void LocateLowerCaseDisk(benchmark::State& state) {
  Search(state, "D:\\FILES\\AREA%04d");
}

// Not the door's code: the same search as the door's directory search, but
// taking the file type from the directory entry instead of asking the file
// system about each match. Shows what that change would give.
void ListingTypeFromEntry(benchmark::State& state) {
  const std::string files = Base().FilesDirectory();
  char name[16];
  for (auto _ : state) {
    long found = 0;
    std::vector<std::string> matches;
    for (int number = 1; number <= kAreas; ++number) {
      std::snprintf(name, sizeof name, "/AREA%04d", number);
      DIR* listing = ::opendir((files + name).c_str());
      if (listing == nullptr) continue;
      matches.clear();
      while (const dirent* entry = ::readdir(listing)) {
        if (entry->d_name[0] == '.' || !platform::Matches83("*.zip", entry->d_name)) continue;
        bool plain = entry->d_type == DT_REG;
        if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
          struct stat info {};
          plain =
              ::fstatat(::dirfd(listing), entry->d_name, &info, 0) == 0 && S_ISREG(info.st_mode);
        }
        if (plain) matches.emplace_back(entry->d_name);
      }
      ::closedir(listing);
      std::sort(matches.begin(), matches.end());
      found += static_cast<long>(matches.size());
    }
    if (found != static_cast<long>(kAreas) * kZipPerArea) state.SkipWithError("wrong count");
  }
  state.SetItemsProcessed(state.iterations() * kAreas * kFilesPerArea);
}

void FindIname(benchmark::State& state) {
  const std::string directory = Base().FilesDirectory();
  for (auto _ : state) {
    state.SetIterationTime(RunCommand({"find", directory, "-iname", "*.zip"}).wallSeconds);
  }
  state.SetItemsProcessed(state.iterations() * kAreas * kFilesPerArea);
}

// What the door's search also checks: plain files that it may read.
void FindInameFileReadable(benchmark::State& state) {
  const std::string directory = Base().FilesDirectory();
  for (auto _ : state) {
    state.SetIterationTime(
        RunCommand({"find", directory, "-iname", "*.zip", "-type", "f", "-readable"}).wallSeconds);
  }
  state.SetItemsProcessed(state.iterations() * kAreas * kFilesPerArea);
}

BENCHMARK(LocateExactPaths)->Apply(FiveTimesInMilliseconds);
BENCHMARK(LocateFoldedPaths)->Apply(FiveTimesInMilliseconds);
BENCHMARK(LocateLowerCaseDisk)->Apply(FiveTimesInMilliseconds);
BENCHMARK(ListingTypeFromEntry)->Apply(FiveTimesInMilliseconds);
BENCHMARK(FindIname)->Apply(FiveTimesInMilliseconds)->UseManualTime();
BENCHMARK(FindInameFileReadable)->Apply(FiveTimesInMilliseconds)->UseManualTime();

}  // namespace
}  // namespace taviron::bench

int main(int argc, char** argv) {
  using taviron::bench::Comparison;
  taviron::bench::Base();  // written before any timing
  return taviron::bench::RunAndCompare(
      argc, argv,
      {Comparison{"LocateExactPaths", "FindIname", 1.2},
       Comparison{"LocateFoldedPaths", "FindIname", 1.2},
       Comparison{"LocateLowerCaseDisk", "FindIname", 1.2},
       Comparison{"LocateExactPaths", "FindInameFileReadable", 1.5},
       Comparison{"ListingTypeFromEntry", "FindIname", 1.5}});
}
