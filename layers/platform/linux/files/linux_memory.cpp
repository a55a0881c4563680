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

std::optional<std::uint64_t> MemAvailableKilobytes(std::string_view meminfo) {
  constexpr std::string_view kName = "MemAvailable:";
  for (std::size_t at = 0; at < meminfo.size();) {
    const std::size_t end = std::min(meminfo.find('\n', at), meminfo.size());
    std::string_view line = meminfo.substr(at, end - at);
    at = end + 1;
    if (!line.starts_with(kName)) continue;
    line.remove_prefix(kName.size());
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    std::uint64_t kilobytes = 0;
    std::size_t digits = 0;
    while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') {
      kilobytes = kilobytes * 10 + static_cast<std::uint64_t>(line[digits] - '0');
      ++digits;
    }
    if (digits >= 1 && digits <= 19) return kilobytes;
  }
  return std::nullopt;
}

namespace {

// /proc/meminfo in one read of a few kilobytes, no streams: this runs before
// the door's first byte on the line.
std::optional<std::uint64_t> ReadMemAvailable() {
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
  return MemAvailableKilobytes(std::string_view(text, filled));
}

}  // namespace

std::uint64_t LinuxMemory::AvailableBytes() {
  if (const auto kilobytes = ReadMemAvailable()) return *kilobytes * 1024;
  // Kernels before 3.14 have no MemAvailable; free pages are the next best.
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace taviron::platform::linux_host
