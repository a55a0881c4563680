// The memory available to the door is the kernel's MemAvailable, not the
// free pages it falls back to on kernels without that line.
#include "layers/platform/linux/files/linux_memory.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace taviron::platform::linux_host {
namespace {

struct MeminfoCase {
  const char* what;
  const char* text;
  std::optional<std::uint64_t> kilobytes;
};

TEST(MemAvailableKilobytes, TheFirstLineOfTheKernelsForm) {
  const MeminfoCase cases[] = {
      {"kernel", "MemTotal:       24678060 kB\nMemFree:  8781028 kB\nMemAvailable:   22059172 kB\n",
       22059172},
      {"tabs and no unit", "MemAvailable:\t\t5", 5},
      {"no line", "MemTotal: 5 kB\nMemFree: 4 kB\n", std::nullopt},
      {"indented label", " MemAvailable: 5 kB\n", std::nullopt},
      {"no digits, then a line that has them", "MemAvailable: kB\nMemAvailable: 7 kB\n", 7},
      {"too many digits for the count", "MemAvailable: 123456789012345678901 kB\n", std::nullopt},
      {"largest count", "MemAvailable: 9999999999999999999 kB", 9999999999999999999ULL},
  };
  for (const MeminfoCase& c : cases)
    EXPECT_EQ(MemAvailableKilobytes(c.text), c.kilobytes) << c.what;
}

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
