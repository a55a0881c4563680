// Memory available to the door, which sizes its tables.
#pragma once

#include <cstdint>

namespace taviron::platform {

class Memory {
 public:
  virtual ~Memory() = default;
  virtual std::uint64_t AvailableBytes() = 0;
};

}  // namespace taviron::platform
