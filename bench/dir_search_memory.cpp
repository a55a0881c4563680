// bench_dir_search_memory: what the locator's directory search holds while it
// waits at a page of a directory of 100,000 files, beside the whole sorted
// listing held as a reference in the same run (what a search that lists the
// directory at its first name holds). Figures are the process's anonymous
// PSS (smaps_rollup) and the growth of its peak resident size (VmHWM).
//   bench_dir_search_memory [FILES]
#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "layers/platform/ascii_case.h"
#include "layers/platform/dos_path.h"
#include "layers/platform/linux/files/linux_files.h"

namespace {

long long StatusKb(const char* path, const std::string& field) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + field.size());
  }
  return -1;
}

long long AnonKb() {
  return StatusKb("/proc/self/smaps_rollup", "Pss_Anon:");
}
long long PeakKb() {
  return StatusKb("/proc/self/status", "VmHWM:");
}

}  // namespace

int main(int argc, char** argv) {
  using namespace taviron::platform;
  const int files = argc > 1 ? std::atoi(argv[1]) : 100000;
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("taviron-dirsearch-" + std::to_string(::getpid()));
  const std::filesystem::path big = root / "c" / "BIG";
  std::filesystem::create_directories(big);
  std::filesystem::create_directory_symlink(root / "c", root / "drive_c");
  for (int n = 0; n < files; ++n) {
    char name[16];
    std::snprintf(name, sizeof name, "F%06d.%s", n, n % 5 < 2 ? "ZIP" : "TXT");
    std::ofstream(big / name) << "x";
  }
  DosPathResolver resolver(root.string());

  // The door's search, left at its first page of 20 names.
  const long long anonBefore = AnonKb();
  const long long peakBefore = PeakKb();
  long long anonAtPage = 0;
  long long peakAtPage = 0;
  {
    linux_host::LinuxDirSearch search(resolver);
    std::string name = search.MatchFirst("C:\\BIG\\*.*");
    for (int i = 1; i < 20 && !name.empty(); ++i) name = search.MatchNext();
    if (name.empty()) std::abort();
    anonAtPage = AnonKb();
    peakAtPage = PeakKb();
  }

  // Reference: the whole listing of matching names, sorted, held.
  const long long anonBeforeListing = AnonKb();
  const long long peakBeforeListing = PeakKb();
  std::vector<std::pair<std::string, std::string>> listing;
  DIR* directory = ::opendir(big.c_str());
  while (const dirent* entry = ::readdir(directory)) {
    if (entry->d_name[0] != '.') listing.emplace_back(UpperAscii(entry->d_name), entry->d_name);
  }
  ::closedir(directory);
  std::sort(listing.begin(), listing.end());
  const long long anonListing = AnonKb();
  const long long peakListing = PeakKb();

  std::printf(
      "directory of %d files, *.*: search at its first page +%lld kB anonymous "
      "(peak +%lld kB); the whole listing held +%lld kB (peak +%lld kB)\n",
      files, anonAtPage - anonBefore, peakAtPage - peakBefore, anonListing - anonBeforeListing,
      peakListing - peakBeforeListing);
  std::printf("RESULT search_page_anon_kb %lld\n", anonAtPage - anonBefore);
  std::printf("RESULT search_page_peak_kb %lld\n", peakAtPage - peakBefore);
  std::printf("RESULT listing_anon_kb %lld\n", anonListing - anonBeforeListing);
  std::printf("RESULT listing_peak_kb %lld\n", peakListing - peakBeforeListing);
  std::filesystem::remove_all(root);
  return listing.size() == static_cast<std::size_t>(files) ? 0 : 1;
}
