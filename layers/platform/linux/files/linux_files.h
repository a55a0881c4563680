// The BBS's files and directory searches on the host, every DOS path going
// through one resolver.
#pragma once

#include <dirent.h>

#include <cstddef>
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

// Keeps the directory of the last MatchFirst open, not its listing: the
// names are handed out in order in passes of at most kNamesPerPass, each pass
// a read of the directory for the next names after the last one handed out,
// so that a search waiting at a page of a large directory holds one pass.
class LinuxDirSearch : public DirSearch {
 public:
  static constexpr std::size_t kNamesPerPass = 1024;

  explicit LinuxDirSearch(const DosPathResolver& resolver) : resolver_(resolver) {}
  ~LinuxDirSearch() override;
  LinuxDirSearch(const LinuxDirSearch&) = delete;
  LinuxDirSearch& operator=(const LinuxDirSearch&) = delete;
  std::string MatchFirst(std::string_view pattern) override;
  std::string MatchNext() override;

 private:
  using Match = std::pair<std::string, std::string>;  // sort key, name
  // The next pass after last_; false when no name is left.
  bool NextPass();
  void CloseListing();

  const DosPathResolver& resolver_;
  DIR* listing_ = nullptr;
  std::string namePattern_;
  std::vector<Match> pass_;  // in order
  std::size_t next_ = 0;
  std::optional<Match> last_;  // the last name of the passes so far
};

}  // namespace taviron::platform::linux_host
