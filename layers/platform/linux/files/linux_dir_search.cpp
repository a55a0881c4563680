// Directory searches with 8.3 patterns over host directories: the directory
// stays open, and each pass over it takes the next names in order after the
// last one handed out, at most kNamesPerPass of them (linux_files.h).
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <memory>

#include "layers/platform/ascii_case.h"
#include "layers/platform/linux/files/linux_files.h"
#include "layers/platform/linux/files/parallel_checks.h"

namespace taviron::platform::linux_host {

namespace {

static_assert(ParallelChecks::kMostHelpers <= LinuxDirSearch::kHelpers);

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
// to a file counts and a link to a directory does not. `type` is the entry's
// d_type. faccessat is the exact test: it sees ACLs and security modules as
// an open would.
bool IsReadablePlainFile(int directory, const char* name, unsigned char type) {
  if (type != DT_REG) {
    // Only links and entries of unknown type need a look at the file itself.
    struct stat info {};
    if (::fstatat(directory, name, &info, 0) != 0 || !S_ISREG(info.st_mode)) return false;
  }
  return ::faccessat(directory, name, R_OK, 0) == 0;
}

// What is known of each slot's file.
constexpr unsigned char kUnreadable = 0;
constexpr unsigned char kReadable = 1;
constexpr unsigned char kUnchecked = 2;

// Names read between two publications to the checking threads.
constexpr std::size_t kPublishEvery = ParallelChecks::kPieceSize;

}  // namespace

LinuxDirSearch::LinuxDirSearch(const DosPathResolver& resolver) : resolver_(resolver) {
  helperDirectories_.fill(-1);
}

LinuxDirSearch::~LinuxDirSearch() {
  CloseListing();
}

void LinuxDirSearch::CloseListing() {
  if (listing_ != nullptr) ::closedir(listing_);
  listing_ = nullptr;
  directory_ = -1;
}

std::string LinuxDirSearch::MatchFirst(std::string_view pattern) {
  CloseListing();
  slots_.clear();
  order_.clear();
  next_ = 0;
  last_.reset();
  const auto [directoryPart, namePattern] = SplitPattern(pattern);
  namePattern_ = namePattern;
  const std::string directory = resolver_.Resolve(directoryPart);
  listing_ = ::opendir(directory.c_str());
  if (listing_ != nullptr) directory_ = ::dirfd(listing_);
  rewind_ = false;
  return MatchNext();
}

ParallelChecks& LinuxDirSearch::Checks() {
  if (!checks_) checks_ = std::make_unique<ParallelChecks>();
  return *checks_;
}

int LinuxDirSearch::DirectoryFor(unsigned helper) {
  if (helper == 0) return directory_;
  // The same directory, not its path again: a rename meanwhile changes nothing.
  int& own = helperDirectories_[helper];
  if (own < 0) own = ::openat(directory_, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  return own >= 0 ? own : directory_;
}

void LinuxDirSearch::CloseHelperDirectories() {
  for (int& own : helperDirectories_) {
    if (own >= 0) ::close(own);
    own = -1;
  }
}

void LinuxDirSearch::CheckSlots(void* search, unsigned helper, std::size_t begin, std::size_t end) {
  auto& self = *static_cast<LinuxDirSearch*>(search);
  const int directory = self.DirectoryFor(helper);
  for (std::size_t slot = begin; slot < end; ++slot) {
    const Match& match = self.slots_[slot];
    self.state_[slot] =
        IsReadablePlainFile(directory, match.name.c_str(), match.type) ? kReadable : kUnreadable;
  }
}

void LinuxDirSearch::CheckListed(void* search, unsigned helper, std::size_t begin,
                                 std::size_t end) {
  auto& self = *static_cast<LinuxDirSearch*>(search);
  const int directory = self.DirectoryFor(helper);
  for (std::size_t i = begin; i < end; ++i) {
    const std::uint32_t slot = self.unchecked_[i];
    const Match& match = self.slots_[slot];
    self.state_[slot] =
        IsReadablePlainFile(directory, match.name.c_str(), match.type) ? kReadable : kUnreadable;
  }
}

// Names go by the name in capitals, as DOS lists names, then by the name
// itself for names that differ only in case. A pass keeps the smallest
// matching names after the last one in a heap of at most kNamesPerPass; the
// checks of the names it takes start on the other threads while the
// directory is still read, and stop at the first name that pushes another
// out (its slot is then reused). A directory that fits in one pass is read,
// checked and sorted once, as a whole listing would be.
bool LinuxDirSearch::TakeCandidates() {
  slots_.clear();
  order_.clear();
  next_ = 0;
  state_.resize(kNamesPerPass);
  if (rewind_) ::rewinddir(listing_);
  rewind_ = true;
  const auto less = [this](std::uint32_t a, std::uint32_t b) { return slots_[a] < slots_[b]; };
  bool more = false;  // a name was left out for a later pass
  bool checking = false;
  std::size_t published = 0;
  while (const dirent* entry = ::readdir(listing_)) {
    const char* name = entry->d_name;
    const unsigned char type = entry->d_type;
    // Only plain files and what may lead to one.
    if (type != DT_REG && type != DT_LNK && type != DT_UNKNOWN) continue;
    if (name[0] == '.' || !Matches83(namePattern_, name)) continue;
    Match match{UpperAscii(name), name, type};
    if (last_ && !(*last_ < match)) continue;
    if (slots_.size() == kNamesPerPass) {
      more = true;
      if (!(match < slots_[order_.front()])) continue;
      if (checking) {
        // No slot changes while other threads read them.
        Checks().Finish(slots_.size());
        CloseHelperDirectories();
        checking = false;
      }
      std::pop_heap(order_.begin(), order_.end(), less);
      slots_[order_.back()] = std::move(match);
      state_[order_.back()] = kUnchecked;
      std::push_heap(order_.begin(), order_.end(), less);
      continue;
    }
    state_[slots_.size()] = kUnchecked;
    order_.push_back(static_cast<std::uint32_t>(slots_.size()));
    slots_.push_back(std::move(match));
    std::push_heap(order_.begin(), order_.end(), less);
    if (checking && slots_.size() >= published + kPublishEvery) {
      published = slots_.size();
      Checks().Publish(published);
    } else if (!checking && slots_.size() == kParallelChecks) {
      // Enough names to share out: the slots stay where they are from here.
      slots_.reserve(kNamesPerPass);
      published = slots_.size();
      Checks().Open(&CheckSlots, this, published);
      checking = true;
    }
  }
  if (checking) {
    Checks().Finish(slots_.size());
    CloseHelperDirectories();
  }
  std::sort_heap(order_.begin(), order_.end(), less);
  return more;
}

void LinuxDirSearch::KeepReadable() {
  unchecked_.clear();
  for (std::uint32_t slot = 0; slot < slots_.size(); ++slot) {
    if (state_[slot] == kUnchecked) unchecked_.push_back(slot);
  }
  if (unchecked_.size() >= kParallelChecks) {
    Checks().Run(unchecked_.size(), &CheckListed, this);
    CloseHelperDirectories();
  } else {
    CheckListed(this, 0, 0, unchecked_.size());
  }
  order_.erase(std::remove_if(order_.begin(), order_.end(),
                              [this](std::uint32_t slot) { return state_[slot] != kReadable; }),
               order_.end());
}

bool LinuxDirSearch::NextPass() {
  while (listing_ != nullptr) {
    const bool more = TakeCandidates();
    // The last name taken marks where the next pass starts, readable or not.
    if (!order_.empty()) last_ = slots_[order_.back()];
    KeepReadable();
    // The directory is let go once its last names are in hand.
    if (!more) CloseListing();
    if (!order_.empty()) return true;
    // Every name of this pass was unreadable: the next pass may hold more.
  }
  slots_.clear();
  order_.clear();
  next_ = 0;
  return false;
}

std::string LinuxDirSearch::MatchNext() {
  if (next_ >= order_.size() && !NextPass()) return {};
  return std::move(slots_[order_[next_++]].name);
}

}  // namespace taviron::platform::linux_host
