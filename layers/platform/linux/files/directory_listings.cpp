// Directory listings kept for case-insensitive lookups; see the header for
// when a kept listing may stand for the directory.
#include "layers/platform/linux/files/directory_listings.h"

#include <dirent.h>
#include <sys/stat.h>
#include <time.h>

#include <unordered_map>

#include "layers/platform/ascii_case.h"

namespace taviron::platform {

namespace {

// How long before a listing began the directory must have last changed for
// the listing to be kept: more than the coarsest timestamp step of the file
// systems a BBS is kept on (two seconds on FAT).
constexpr time_t kSettledSeconds = 3;
// At most this many listings are kept, each of at most kMaxNames names.
constexpr std::size_t kKeptListings = 8;
constexpr std::size_t kMaxNames = 10000;

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// True when `changed` lies at least kSettledSeconds before `now`.
bool SettledBefore(const timespec& changed, const timespec& now) {
  return changed.tv_sec + kSettledSeconds < now.tv_sec;
}

}  // namespace

struct DirectoryListings::Listing {
  std::string directory;
  dev_t device = 0;
  ino_t inode = 0;
  timespec changed{};
  timespec modified{};
  // Each name in lower case, with the first of its spellings in byte order.
  std::unordered_map<std::string, std::string> firstSpelling;

  bool Describes(const std::string& path, const struct stat& info) const {
    return directory == path && device == info.st_dev && inode == info.st_ino &&
           SameTime(changed, info.st_ctim) && SameTime(modified, info.st_mtim);
  }
};

DirectoryListings::DirectoryListings() = default;
DirectoryListings::~DirectoryListings() = default;

std::string DirectoryListings::FirstSpelling(const std::string& directory,
                                             std::string_view component) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0) return {};
  const std::string folded = FoldedAscii(component);
  for (const Listing& listing : kept_) {
    if (!listing.Describes(directory, info)) continue;
    const auto found = listing.firstSpelling.find(folded);
    return found == listing.firstSpelling.end() ? std::string() : found->second;
  }

  timespec now{};
  ::clock_gettime(CLOCK_REALTIME, &now);
  DIR* handle = ::opendir(directory.c_str());
  if (handle == nullptr) return {};
  Listing listing{directory, info.st_dev, info.st_ino, info.st_ctim, info.st_mtim, {}};
  std::string answer;
  while (const dirent* entry = ::readdir(handle)) {
    const std::string_view name = entry->d_name;
    std::string key = FoldedAscii(name);
    if (key == folded && (answer.empty() || name < answer)) answer = name;
    if (listing.firstSpelling.size() > kMaxNames) continue;
    auto [spelling, added] = listing.firstSpelling.try_emplace(std::move(key), name);
    if (!added && name < spelling->second) spelling->second = name;
  }
  ::closedir(handle);

  const bool keep = listing.firstSpelling.size() <= kMaxNames && SettledBefore(info.st_ctim, now) &&
                    SettledBefore(info.st_mtim, now);
  if (!keep) return answer;
  for (Listing& old : kept_) {
    if (old.directory == directory) {
      old = std::move(listing);
      return answer;
    }
  }
  if (kept_.size() < kKeptListings) {
    kept_.push_back(std::move(listing));
  } else {
    kept_[nextSlot_] = std::move(listing);
    nextSlot_ = (nextSlot_ + 1) % kKeptListings;
  }
  return answer;
}

}  // namespace taviron::platform
