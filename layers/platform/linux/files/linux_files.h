// The BBS's files and directory searches on the host, every DOS path going
// through one resolver.
#pragma once

#include <dirent.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "layers/platform/dir_search.h"
#include "layers/platform/dos_path.h"
#include "layers/platform/files.h"

namespace taviron::platform::linux_host {

// The descriptors of every file the door still holds open, so that CloseAll
// can close them while their owners still hold the objects.
class OpenFiles;

class LinuxFileSystem : public FileSystem {
 public:
  explicit LinuxFileSystem(const DosPathResolver& resolver);
  ~LinuxFileSystem() override;

  std::unique_ptr<TextReader> OpenText(std::string_view dosPath) override;
  std::unique_ptr<ByteFile> OpenBytes(std::string_view dosPath, bool writable) override;
  std::optional<std::uint64_t> FileLength(std::string_view dosPath) override;
  bool WriteTextFile(std::string_view dosPath, std::string_view content) override;
  bool Remove(std::string_view dosPath) override;
  bool IsDirectory(std::string_view dosPath) override;
  bool Exists(std::string_view dosPath) override;
  void CloseAll() override;
  std::string LastFailure() const override { return lastFailure_; }
  std::string HostPath(std::string_view dosPath) const override;

 private:
  // Keeps `hostPath` and the reason errno gives for the log; returns `result`.
  template <typename Result>
  Result Failed(const std::string& hostPath, Result result);
  // Opens the plain file `dosPath` names, `host` set to its host path.
  int OpenFile(std::string_view dosPath, int flags, std::string& host) const;

  const DosPathResolver& resolver_;
  std::shared_ptr<OpenFiles> open_;
  std::string lastFailure_;
};

class ParallelChecks;

// Keeps the directory of the last MatchFirst open, not its listing: the
// names are handed out in order in passes of at most kNamesPerPass, each pass
// a read of the directory for the next names after the last one handed out,
// so that a search waiting at a page of a large directory holds one pass.
// Once a pass holds kParallelChecks names, its readability checks run on a
// few threads while the directory is still being read (parallel_checks.h);
// the threads start at the first such pass.
class LinuxDirSearch : public DirSearch {
 public:
  static constexpr std::size_t kNamesPerPass = 1024;
  static constexpr std::size_t kParallelChecks = 64;
  // The threads that check a batch, the caller's own among them.
  static constexpr unsigned kHelpers = 4;

  explicit LinuxDirSearch(const DosPathResolver& resolver);
  ~LinuxDirSearch() override;
  LinuxDirSearch(const LinuxDirSearch&) = delete;
  LinuxDirSearch& operator=(const LinuxDirSearch&) = delete;
  std::string MatchFirst(std::string_view pattern) override;
  std::string MatchNext() override;

 private:
  struct Match {
    std::string key;  // the name in capitals
    std::string name;
    unsigned char type = DT_UNKNOWN;  // from the directory entry
    bool operator<(const Match& other) const {
      const int byKey = key.compare(other.key);
      return byKey != 0 ? byKey < 0 : name < other.name;
    }
  };
  // The next pass after last_; false when no name is left.
  bool NextPass();
  // Fills slots_ with the next names after last_ that match, order_ with
  // their slots in order; true when names were left for a later pass.
  bool TakeCandidates();
  // Checks the slots not checked while the directory was read and drops
  // from order_ the names that are no readable plain files.
  void KeepReadable();
  // Checks slots [begin, end) or, for CheckListed, the slots unchecked_
  // lists at [begin, end).
  static void CheckSlots(void* search, unsigned helper, std::size_t begin, std::size_t end);
  static void CheckListed(void* search, unsigned helper, std::size_t begin, std::size_t end);
  // The directory for the checks of `helper`.
  int DirectoryFor(unsigned helper);
  ParallelChecks& Checks();
  void CloseHelperDirectories();
  void CloseListing();

  const DosPathResolver& resolver_;
  DIR* listing_ = nullptr;
  int directory_ = -1;   // the descriptor of listing_
  bool rewind_ = false;  // listing_ has been read before
  std::string namePattern_;
  // The pass: its names where they were read (a slot is reused only for a
  // smaller name once the pass is full), the state of each, and the slots
  // in order.
  std::vector<Match> slots_;
  std::vector<unsigned char> state_;
  std::vector<std::uint32_t> order_;
  std::vector<std::uint32_t> unchecked_;
  std::size_t next_ = 0;       // in order_
  std::optional<Match> last_;  // the last name of the passes so far
  std::unique_ptr<ParallelChecks> checks_;
  // The directory opened again by each worker of a batch, so that the
  // threads do not share one open file (its reference count) in every call.
  std::array<int, kHelpers> helperDirectories_{};
};

}  // namespace taviron::platform::linux_host
