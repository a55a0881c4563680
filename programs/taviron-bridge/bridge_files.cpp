// Reads and writes the bridge's files. The door's two files go in under
// temporary names and are renamed into place only when both are whole.
#include "programs/taviron-bridge/bridge_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "layers/platform/dos_path.h"
#include "layers/platform/linux/files/write_all.h"
#include "layers/door_files/drop_text.h"

namespace taviron::bridge {

using platform::linux_host::WriteAll;

namespace {

std::string Errno() {
  return std::strerror(errno);
}

// The whole file, at most `limit` bytes; nothing (with `error`) when it cannot
// be read or is longer.
std::optional<std::string> ReadAll(const std::string& path, std::size_t limit, std::string& error) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    error = path + ": " + Errno();
    return std::nullopt;
  }
  struct stat info {};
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
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The entry of `dir` named `name` in any letter case; an exact match first.
std::optional<std::string> FindIgnoringCase(const std::string& dir, const std::string& name) {
  const std::string exact = dir + "/" + name;
  if (::access(exact.c_str(), F_OK) == 0) return exact;
  DIR* listing = ::opendir(dir.c_str());
  if (listing == nullptr) return std::nullopt;
  std::optional<std::string> found;
  while (const dirent* entry = ::readdir(listing)) {
    if (EqualsIgnoringCase(entry->d_name, name)) {
      found = dir + "/" + entry->d_name;
      break;
    }
  }
  ::closedir(listing);
  return found;
}

// A file written under a temporary name beside `path`.
struct Staged {
  std::string temporary;
  std::string target;
};

std::optional<Staged> Stage(const std::string& path, const void* data, std::size_t size,
                            std::string& error) {
  std::string temporary = DirectoryOf(path) + "/.taviron-bridge.XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    error = DirectoryOf(path) + ": " + Errno();
    return std::nullopt;
  }
  const bool whole =
      ::fchmod(fd, 0644) == 0 && WriteAll(fd, {static_cast<const char*>(data), size});
  const bool closed = ::close(fd) == 0;
  if (!whole || !closed) {
    error = path + ": " + Errno();
    ::unlink(temporary.c_str());
    return std::nullopt;
  }
  return Staged{temporary, path};
}

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
         first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

std::optional<HostFiles> ReadHostFiles(const std::string& dropPath, std::string& error) {
  HostFiles host;
  host.dropPath = dropPath;
  const auto format = FormatFromName(dropPath);
  if (!format) {
    error = dropPath + ": the name is none of DOOR.SYS, DOOR32.SYS or DORINFOn.DEF";
    return std::nullopt;
  }
  const auto text = ReadAll(dropPath, kMaxDropFileBytes, error);
  if (!text) return std::nullopt;
  host.dropText = *text;
  std::optional<std::string> record;
  if (*format == DropFormat::Dorinfo) {
    host.recordPath = FindIgnoringCase(DirectoryOf(dropPath), "EXITINFO.BBS");
    if (host.recordPath) {
      record = ReadAll(*host.recordPath, kMaxRecordBytes, error);
      if (!record) return std::nullopt;
    }
  }
  ReadResult result = ReadHostDropFile(dropPath, host.dropText, record);
  if (!result.call) {
    error = dropPath + ": " + result.error;
    return std::nullopt;
  }
  host.call = std::move(*result.call);
  return host;
}

std::optional<DoorFiles> LocateDoorFiles(const std::string& doorDir, std::string& error) {
  const auto text = ReadAll(doorDir + "/TAVIRON.CFG", kMaxDropFileBytes, error);
  if (!text) return std::nullopt;
  auto config = ReadDoorConfigText(*text, error);
  if (!config) return std::nullopt;
  // The door names its files as below; the resolver finds them as it does.
  const platform::DosPathResolver resolver(doorDir);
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
  door.config = std::move(*config);
  return door;
}

bool WriteDoorFiles(const DoorFiles& door, const HostCall& call, std::string& error) {
  const std::vector<std::uint8_t> record = DoorRecord(call);
  const std::string drop = DoorDropFile(call, door.config.bbsName);
  const auto stagedRecord = Stage(door.recordPath, record.data(), record.size(), error);
  if (!stagedRecord) return false;
  const auto stagedDrop = Stage(door.dropPath, drop.data(), drop.size(), error);
  if (!stagedDrop) {
    ::unlink(stagedRecord->temporary.c_str());
    return false;
  }
  if (::rename(stagedRecord->temporary.c_str(), door.recordPath.c_str()) != 0 ||
      ::rename(stagedDrop->temporary.c_str(), door.dropPath.c_str()) != 0) {
    error = door.recordPath + ": " + Errno();
    ::unlink(stagedRecord->temporary.c_str());
    ::unlink(stagedDrop->temporary.c_str());
    return false;
  }
  return true;
}

bool HostFilesAreDoorFiles(const HostFiles& host, const DoorFiles& door) {
  return SameFile(host.dropPath, door.dropPath) || SameFile(host.dropPath, door.recordPath) ||
         (host.recordPath && SameFile(*host.recordPath, door.recordPath));
}

bool WriteBack(const HostFiles& host, const DoorFiles& door, const Counters& given,
               std::string& error) {
  const auto record = ReadAll(door.recordPath, kMaxRecordBytes, error);
  if (!record) return false;
  const std::vector<std::uint8_t> bytes(record->begin(), record->end());
  const auto after = RecordCounters(bytes);
  if (!after) {
    error = door.recordPath + ": the door's record ends before its counters";
    return false;
  }
  const HostCall& call = host.call;
  if (call.format == DropFormat::DoorSys52 || call.format == DropFormat::DoorSys31) {
    const Counters rise = Rise(given, *after);
    const auto raised = RaiseDoorSysCounters(host.dropText, rise.downloads, rise.downloadKB);
    if (!raised) {
      error = host.dropPath + ": lines 29 and 30 are no numbers";
      return false;
    }
    if (*raised == host.dropText) return true;
    const int fd = ::open(host.dropPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    const bool written = fd >= 0 && WriteAll(fd, *raised);
    if (!written || ::close(fd) != 0) {
      error = host.dropPath + ": " + Errno();
      if (!written && fd >= 0) ::close(fd);
      return false;
    }
    return true;
  }
  if (call.format == DropFormat::Dorinfo && host.recordPath) {
    std::vector<std::uint8_t> image(kCountersOffset + 8);
    PutCounters(image, *after);
    const int fd = ::open(host.recordPath->c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    const bool written =
        fd >= 0 && ::lseek(fd, kCountersOffset, SEEK_SET) >= 0 &&
        WriteAll(fd, {reinterpret_cast<const char*>(image.data()) + kCountersOffset, 8});
    if (!written || ::close(fd) != 0) {
      error = *host.recordPath + ": " + Errno();
      if (!written && fd >= 0) ::close(fd);
      return false;
    }
  }
  return true;
}

}  // namespace taviron::bridge
