// Reads the host's files and writes the door's counters back into them.
#include "programs/taviron-bridge/bridge_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "layers/door_files/drop_text.h"
#include "layers/platform/linux/files/write_all.h"

namespace taviron::bridge {

using door_files::DirectoryOf;
using door_files::DoorFiles;
using door_files::EqualsIgnoringCase;
using door_files::kCountersOffset;
using door_files::kMaxDropFileBytes;
using door_files::kMaxRecordBytes;
using door_files::PutCounters;
using door_files::ReadWholeFile;
using door_files::RecordCounters;
using door_files::Rise;
using platform::linux_host::WriteAll;

namespace {

// Before the door runs, ReadHostFiles takes the format from the drop file's name, keeps the file's
// text and parses the call from it; HostFilesAreDoorFiles tells whether host and door paths meet
// in one file. Afterwards WriteBack reads the door's record again and carries its counters into
// the kept text or into the host's own record. The text kept in HostFiles links the two halves,
// because the raised counters are worked out from it and not from a second read. Failures come
// back as a message in `error`, with errno turned into text before another call can change it.
std::string Errno() {
  return std::strerror(errno);
}

// The entry of `dir` named `name` in any letter case; an exact match first.
std::optional<std::string> FindIgnoringCase(const std::string& dir, const std::string& name) {
  // The exact path is tried first, which spares the scan and gives that spelling priority.
  // Otherwise the first match in directory order is taken.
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

bool SameFile(const std::string& a, const std::string& b) {
  struct stat first {
  }, second{};
  // Device and inode together identify a file, so two spellings, a symbolic link or a hard link
  // count as the same one. If either path cannot be examined the answer is false.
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
  const auto text = ReadWholeFile(dropPath, kMaxDropFileBytes, error);
  if (!text) return std::nullopt;
  host.dropText = *text;
  // Stays empty for the other formats and for a DORINFO host without an EXITINFO.BBS, and the
  // parser is told so. A record that exists but cannot be read stops the bridge instead.
  std::optional<std::string> record;
  if (*format == DropFormat::Dorinfo) {
    host.recordPath = FindIgnoringCase(DirectoryOf(dropPath), "EXITINFO.BBS");
    if (host.recordPath) {
      record = ReadWholeFile(*host.recordPath, kMaxRecordBytes, error);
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

bool HostFilesAreDoorFiles(const HostFiles& host, const DoorFiles& door) {
  return SameFile(host.dropPath, door.dropPath) || SameFile(host.dropPath, door.recordPath) ||
         (host.recordPath && SameFile(*host.recordPath, door.recordPath));
}

bool WriteBack(const HostFiles& host, const DoorFiles& door, const Counters& given,
               std::string& error) {
  const auto record = ReadWholeFile(door.recordPath, kMaxRecordBytes, error);
  if (!record) return false;
  const std::vector<std::uint8_t> bytes(record->begin(), record->end());
  const auto after = RecordCounters(bytes);
  if (!after) {
    error = door.recordPath + ": the door's record ends before its counters";
    return false;
  }
  const HostCall& call = host.call;
  if (call.format == DropFormat::DoorSys52 || call.format == DropFormat::DoorSys31) {
    // The host gets the difference, not the door's totals: if the record began at 10 downloads and
    // now holds 12, the rise is 2, and a host line of 40 becomes 42.
    const Counters rise = Rise(given, *after);
    const auto raised = RaiseDoorSysCounters(host.dropText, rise.downloads, rise.downloadKB);
    if (!raised) {
      error = host.dropPath + ": lines 29 and 30 are no numbers";
      return false;
    }
    // With nothing to raise, the host's file is not opened, so it is neither truncated nor given a
    // new time.
    if (*raised == host.dropText) return true;
    // Truncated because the whole text is written anew and may differ in length. Without O_CREAT,
    // a drop file the host has removed is an error and is not made again.
    const int fd = ::open(host.dropPath.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC | O_NOCTTY);
    const bool written = fd >= 0 && WriteAll(fd, *raised);
    // close runs here only after a full write, and below only after a failed one, so the
    // descriptor is never closed twice. The message is built before the second close, which could
    // change errno.
    if (!written || ::close(fd) != 0) {
      error = host.dropPath + ": " + Errno();
      if (!written && fd >= 0) ::close(fd);
      return false;
    }
    return true;
  }
  if (call.format == DropFormat::Dorinfo && host.recordPath) {
    // PutCounters places the counters at their offset within a record, so the buffer has to reach
    // from the record's start to their end. Only the last 8 bytes are written out; the zeros
    // before them never reach the file.
    std::vector<std::uint8_t> image(kCountersOffset + 8);
    PutCounters(image, *after);
    // No O_TRUNC here: the rest of the record is the host's and must keep its contents and length.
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
