// The directory lock on flock(): it dies with the descriptor, so a door that
// crashed leaves the directory free; close-on-exec keeps it from the
// programs the door runs, which could otherwise hold it after the door.
#include "layers/platform/linux/files/door_directory_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <utility>

namespace taviron::platform::linux_host {

std::optional<DoorDirectoryLock> DoorDirectoryLock::Take(const std::string& directory,
                                                         std::string& why) {
  const int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    why = "cannot open the door's directory " + directory + ": " + std::strerror(errno);
    return std::nullopt;
  }
  int locked;
  while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
  }
  if (locked != 0) {
    why = errno == EWOULDBLOCK
              ? "another door is running in " + directory
              : "cannot lock the door's directory " + directory + ": " + std::strerror(errno);
    ::close(fd);
    return std::nullopt;
  }
  return DoorDirectoryLock(fd);
}

DoorDirectoryLock::~DoorDirectoryLock() {
  if (fd_ >= 0) ::close(fd_);
}

DoorDirectoryLock::DoorDirectoryLock(DoorDirectoryLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)) {}

}  // namespace taviron::platform::linux_host
