// Directory searches with 8.3 patterns over host directories: the directory
// stays open, and each pass over it takes the next names in order after the
// last one handed out, at most kNamesPerPass of them (linux_files.h).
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

LinuxDirSearch::~LinuxDirSearch() {
  CloseListing();
}

void LinuxDirSearch::CloseListing() {
  if (listing_ != nullptr) ::closedir(listing_);
  listing_ = nullptr;
}

std::string LinuxDirSearch::MatchFirst(std::string_view pattern) {
  CloseListing();
  pass_.clear();
  next_ = 0;
  last_.reset();
  const auto [directoryPart, namePattern] = SplitPattern(pattern);
  namePattern_ = namePattern;
  const std::string directory = resolver_.Resolve(directoryPart);
  listing_ = ::opendir(directory.c_str());
  return MatchNext();
}

// Names go by the name in capitals, as DOS lists names, then by the name
// itself for names that differ only in case. A pass keeps the smallest
// names after the last one in a heap of at most kNamesPerPass; only a name
// that enters it is checked for readability, so a directory that fits in one
// pass is read, checked and sorted once, as a whole listing would be.
bool LinuxDirSearch::NextPass() {
  pass_.clear();
  next_ = 0;
  if (listing_ == nullptr) return false;
  ::rewinddir(listing_);
  bool more = false;  // a name was left out for a later pass
  while (const dirent* entry = ::readdir(listing_)) {
    const char* name = entry->d_name;
    if (name[0] == '.' || !Matches83(namePattern_, name)) continue;
    Match match(UpperAscii(name), name);
    if (last_ && !(*last_ < match)) continue;
    const bool full = pass_.size() == kNamesPerPass;
    if (full && !(match < pass_.front())) {
      more = true;
      continue;
    }
    if (!IsReadablePlainFile(::dirfd(listing_), entry)) continue;
    if (full) {
      std::pop_heap(pass_.begin(), pass_.end());
      pass_.pop_back();
      more = true;
    }
    pass_.push_back(std::move(match));
    std::push_heap(pass_.begin(), pass_.end());
  }
  std::sort_heap(pass_.begin(), pass_.end());
  // The directory is let go once its last names are in hand.
  if (!more) CloseListing();
  if (pass_.empty()) return false;
  last_ = pass_.back();
  return true;
}

std::string LinuxDirSearch::MatchNext() {
  if (next_ >= pass_.size() && !NextPass()) return {};
  return pass_[next_++].second;
}

}  // namespace taviron::platform::linux_host
