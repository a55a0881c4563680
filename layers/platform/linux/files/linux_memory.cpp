// Memory available to the door: MemAvailable of /proc/meminfo, the memory
// that new allocations can get without swapping. The table capacity drawn
// from it is clamped by the caller, so a host with plenty of memory still
// gets tables of the largest size the door uses.
#include "layers/platform/linux/files/linux_memory.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <string_view>

namespace taviron::platform::linux_host {

namespace {

// The kilobytes of the "MemAvailable:" line of /proc/meminfo; nothing when
// the file or the line is not there. One read of a few kilobytes, no streams:
// this runs before the door's first byte on the line.
std::optional<std::uint64_t> MemAvailableKb() {
  const int fd = ::open("/proc/meminfo", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  char text[8192];
  std::size_t filled = 0;
  while (filled < sizeof text) {
    const ssize_t got = ::read(fd, text + filled, sizeof text - filled);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    filled += static_cast<std::size_t>(got);
  }
  ::close(fd);
  const std::string_view all(text, filled);
  constexpr std::string_view kName = "MemAvailable:";
  for (std::size_t at = 0; at < all.size();) {
    const std::size_t end = std::min(all.find('\n', at), all.size());
    std::string_view line = all.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(kName)) continue;
    line.remove_prefix(kName.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    std::uint64_t kilobytes = 0;
    bool digits = false;
    for (const char c : line) {
      if (c < '0' || c > '9') break;
      kilobytes = kilobytes * 10 + static_cast<std::uint64_t>(c - '0');
      digits = true;
    }
    if (digits) return kilobytes;
  }
  return std::nullopt;
}

}  // namespace

std::uint64_t LinuxMemory::AvailableBytes() {
  if (const auto kilobytes = MemAvailableKb()) return *kilobytes * 1024;
  // Kernels before 3.14 have no MemAvailable; free pages are the next best.
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace taviron::platform::linux_host
