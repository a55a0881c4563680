// The memory available to the door on the host.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "layers/platform/memory.h"

namespace taviron::platform::linux_host {

// The kilobytes of the first line of `meminfo` (the text of /proc/meminfo)
// that starts "MemAvailable:", spaces or tabs, then 1 to 19 digits; nothing
// when no line has that form.
std::optional<std::uint64_t> MemAvailableKilobytes(std::string_view meminfo);

class LinuxMemory : public Memory {
 public:
  std::uint64_t AvailableBytes() override;
};

}  // namespace taviron::platform::linux_host
