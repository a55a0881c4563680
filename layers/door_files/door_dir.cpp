// Reads and writes the door's caller files. The two files go in under
// temporary names and are renamed into place only when both are whole.
#include "layers/door_files/door_dir.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "layers/door_files/drop_text.h"
#include "layers/platform/dos_path.h"
#include "layers/platform/linux/files/write_all.h"

namespace taviron::door_files {

using platform::linux_host::WriteAll;

namespace {

// Reads the errno of the call that has just failed, so build the message before another system
// call can overwrite it.
std::string Errno() {
  return std::strerror(errno);
}

// A file written under a temporary name beside `path`.
struct Staged {
  // Nothing here cleans up by itself: whoever holds a Staged must rename `temporary` or unlink it.
  std::string temporary;
  std::string target;
};

std::optional<Staged> Stage(const std::string& path, const void* data, std::size_t size,
                            std::string& error) {
  // The temporary shares the target's directory because rename cannot cross file systems. mkstemp
  // replaces the six X's in place, so afterwards this string holds the name really created.
  std::string temporary = DirectoryOf(path) + "/.taviron-bridge.XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    error = DirectoryOf(path) + ": " + Errno();
    return std::nullopt;
  }
  // mkstemp creates the file with mode 0600; fchmod opens it to other users for reading and,
  // unlike a mode given at creation, ignores the umask.
  const bool whole =
      ::fchmod(fd, 0644) == 0 && WriteAll(fd, {static_cast<const char*>(data), size});
  // Closed whether or not the write worked, and checked too, since some file systems report a
  // failed write only at close.
  const bool closed = ::close(fd) == 0;
  if (!whole || !closed) {
    error = path + ": " + Errno();
    ::unlink(temporary.c_str());
    return std::nullopt;
  }
  return Staged{temporary, path};
}

}  // namespace

std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit,
                                         std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = path + ": " + Errno();
    return std::nullopt;
  }
  struct stat info {};
  // Asks the open descriptor, not the path, so the file tested is the very file read below.
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    error = path + ": not a plain file";
    ::close(fd);
    return std::nullopt;
  }
  std::string bytes;
  char chunk[4096];
  for (;;) {
    const ssize_t got = ::read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      error = path + ": " + Errno();
      ::close(fd);
      return std::nullopt;
    }
    if (got == 0) break;
    bytes.append(chunk, static_cast<std::size_t>(got));
    // Counts the bytes really read, so a file that grows meanwhile is bounded too. Exactly `limit`
    // bytes pass, and `bytes` overshoots by one chunk at most.
    if (bytes.size() > limit) {
      error = path + ": longer than " + std::to_string(limit) + " bytes";
      ::close(fd);
      return std::nullopt;
    }
  }
  ::close(fd);
  return bytes;
}

std::string DirectoryOf(const std::string& path) {
  const auto slash = path.find_last_of('/');
  if (slash == std::string::npos) return ".";
  // "/bbs/EXITINFO.BBS" gives "/bbs"; for "/EXITINFO.BBS" the substr would be empty, hence the
  // case for 0.
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::optional<DoorFiles> LocateDoorFiles(const std::string& doorDir, std::string& error) {
  const auto text = ReadWholeFile(doorDir + "/TAVIRON.CFG", kMaxDropFileBytes, error);
  if (!text) return std::nullopt;
  auto config = ReadDoorConfigText(*text, error);
  if (!config) return std::nullopt;
  // The door names its files as below; the resolver finds them as it does.
  const platform::DosPathResolver resolver(doorDir);
  // Only the drop file's path uses the directory without trailing spaces; the record's path keeps
  // them.
  std::string trimmedDir = config->systemDir;
  while (!trimmedDir.empty() && trimmedDir.back() == ' ') trimmedDir.pop_back();
  DoorFiles door;
  door.recordPath = resolver.Resolve(config->systemDir + "\\EXITINFO.BBS");
  door.dropPath = resolver.Resolve(trimmedDir + "\\DORINFO" + config->nodeNumber + ".DEF");
  struct stat info {};
  const std::string systemDir = DirectoryOf(door.recordPath);
  if (::stat(systemDir.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
    error = "the door's SystemDir " + config->systemDir + " (" + systemDir + ") is no directory";
    return std::nullopt;
  }
  // Moved last, because the paths and the error text above still read `config`.
  door.config = std::move(*config);
  return door;
}

bool WriteDoorFiles(const DoorFiles& door, const HostCall& call, std::string& error) {
  const std::vector<std::uint8_t> record = DoorRecord(call);
  const std::string drop = DoorDropFile(call, door.config.bbsName);
  // Both files are staged before the first rename, so a full disk or an unwritable directory shows
  // while both targets are still as they were.
  const auto stagedRecord = Stage(door.recordPath, record.data(), record.size(), error);
  if (!stagedRecord) return false;
  const auto stagedDrop = Stage(door.dropPath, drop.data(), drop.size(), error);
  if (!stagedDrop) {
    ::unlink(stagedRecord->temporary.c_str());
    return false;
  }
  // rename replaces an existing target in one step, so a reader opening that name gets the old
  // file or the new one, each whole.
  if (::rename(stagedRecord->temporary.c_str(), door.recordPath.c_str()) != 0 ||
      ::rename(stagedDrop->temporary.c_str(), door.dropPath.c_str()) != 0) {
    error = door.recordPath + ": " + Errno();
    ::unlink(stagedRecord->temporary.c_str());
    ::unlink(stagedDrop->temporary.c_str());
    return false;
  }
  return true;
}

}  // namespace taviron::door_files
