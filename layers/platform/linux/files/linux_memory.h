// The memory available to the door on the host.
#pragma once

#include "layers/platform/memory.h"

namespace taviron::platform::linux_host {

class LinuxMemory : public Memory {
 public:
  std::uint64_t AvailableBytes() override;
};

}  // namespace taviron::platform::linux_host
