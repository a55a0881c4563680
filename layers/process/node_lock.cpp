// Node locks on flock(): a lock dies with the descriptor, so a call that
// crashes cannot leave its node taken.
#include "layers/process/node_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

namespace taviron::process {

NodeLock::~NodeLock() {
  if (fd_ >= 0) ::close(fd_);
}

NodeLock::NodeLock(NodeLock&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)),
      position_(other.position_),
      directory_(std::move(other.directory_)) {}

std::optional<NodeLock> TakeFreeNode(const std::vector<std::string>& nodes) {
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    const std::string path = nodes[i] + "/" + kLockFileName;
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd < 0) continue;
    int locked;
    while ((locked = ::flock(fd, LOCK_EX | LOCK_NB)) != 0 && errno == EINTR) {
    }
    if (locked == 0) return NodeLock(fd, static_cast<int>(i + 1), nodes[i]);
    ::close(fd);
  }
  return std::nullopt;
}

}  // namespace taviron::process
