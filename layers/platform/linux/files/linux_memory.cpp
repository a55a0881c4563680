// Memory available to the door: MemAvailable of /proc/meminfo, the memory
// that new allocations can get without swapping. The table capacity drawn
// from it is clamped by the caller, so a host with plenty of memory still
// gets tables of the largest size the door uses.
#include "layers/platform/linux/files/linux_memory.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

namespace taviron::platform::linux_host {

std::uint64_t LinuxMemory::AvailableBytes() {
  std::ifstream meminfo("/proc/meminfo");
  std::string line;
  while (std::getline(meminfo, line)) {
    std::istringstream fields(line);
    std::string name;
    std::uint64_t kilobytes = 0;
    if (fields >> name >> kilobytes && name == "MemAvailable:") return kilobytes * 1024;
  }
  // Kernels before 3.14 have no MemAvailable; free pages are the next best.
  const long pages = ::sysconf(_SC_AVPHYS_PAGES);
  const long pageSize = ::sysconf(_SC_PAGESIZE);
  if (pages <= 0 || pageSize <= 0) return 0;
  return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace taviron::platform::linux_host
