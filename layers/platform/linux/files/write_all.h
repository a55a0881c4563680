// Writes a whole buffer to a descriptor, through short writes and signals:
// the one loop that the door's files and the programs beside the door share.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace taviron::platform::linux_host {

// False when the descriptor refuses the rest (an error other than EINTR).
inline bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::write(fd, bytes.data(), bytes.size());
    if (put < 0 && errno == EINTR) continue;
    if (put <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
  return true;
}

}  // namespace taviron::platform::linux_host
