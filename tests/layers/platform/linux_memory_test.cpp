// The memory available to the door is the kernel's MemAvailable, not the
// free pages it falls back to on kernels without that line.
#include "layers/platform/linux/files/linux_memory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace taviron::platform::linux_host {
namespace {

TEST(LinuxMemory, IsMemAvailableOfProcMeminfo) {
  std::ifstream meminfo("/proc/meminfo");
  std::uint64_t kilobytes = 0;
  for (std::string line; std::getline(meminfo, line);) {
    std::istringstream fields(line);
    std::string name;
    if (fields >> name && name == "MemAvailable:") fields >> kilobytes;
  }
  if (kilobytes == 0) GTEST_SKIP() << "this kernel has no MemAvailable";
  const double read = static_cast<double>(LinuxMemory().AvailableBytes());
  // The figure moves a little between the two reads.
  EXPECT_NEAR(read / (static_cast<double>(kilobytes) * 1024), 1.0, 0.05);
}

}  // namespace
}  // namespace taviron::platform::linux_host
