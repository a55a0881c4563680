// Directory searches with 8.3 patterns over host directories: the whole
// listing is taken at MatchFirst, filtered and sorted, then handed out one
// name at a time.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "layers/platform/ascii_case.h"
#include "layers/platform/linux/files/linux_files.h"

namespace taviron::platform::linux_host {

namespace {

// Splits a search pattern into the DOS directory and the name pattern.
std::pair<std::string_view, std::string_view> SplitPattern(std::string_view pattern) {
  const std::size_t separator = pattern.find_last_of("\\/");
  if (separator != std::string_view::npos) {
    return {pattern.substr(0, separator + 1), pattern.substr(separator + 1)};
  }
  if (pattern.size() >= 2 && pattern[1] == ':') return {pattern.substr(0, 2), pattern.substr(2)};
  return {std::string_view(), pattern};
}

// A plain file that the door can read; symbolic links are followed, so a link
// to a file counts and a link to a directory does not.
bool IsReadablePlainFile(int directory, const dirent* entry) {
  const char* name = entry->d_name;
  if (entry->d_type != DT_REG) {
    // Only links and entries of unknown type need a look at the file itself.
    if (entry->d_type != DT_LNK && entry->d_type != DT_UNKNOWN) return false;
    struct stat info {};
    if (::fstatat(directory, name, &info, 0) != 0 || !S_ISREG(info.st_mode)) return false;
  }
  return ::faccessat(directory, name, R_OK, 0) == 0;
}

}  // namespace

std::string LinuxDirSearch::MatchFirst(std::string_view pattern) {
  matches_.clear();
  next_ = 0;
  const auto [directoryPart, namePattern] = SplitPattern(pattern);
  const std::string directory = resolver_.Resolve(directoryPart);
  DIR* listing = ::opendir(directory.c_str());
  if (listing == nullptr) return {};
  while (const dirent* entry = ::readdir(listing)) {
    const char* name = entry->d_name;
    if (name[0] == '.' || !Matches83(namePattern, name)) continue;
    if (IsReadablePlainFile(::dirfd(listing), entry)) matches_.emplace_back(UpperAscii(name), name);
  }
  ::closedir(listing);
  // By the name in capitals, as DOS lists names, then by the name itself for
  // names that differ only in case.
  std::sort(matches_.begin(), matches_.end());
  return MatchNext();
}

std::string LinuxDirSearch::MatchNext() {
  if (next_ >= matches_.size()) return {};
  return matches_[next_++].second;
}

}  // namespace taviron::platform::linux_host
