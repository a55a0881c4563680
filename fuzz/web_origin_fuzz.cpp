// Fuzz target: the Origin and Host headers of a WebSocket request to the
// web front (split at the first NUL) through the Origin check. It must not
// fail on any bytes; an allowed list only ever lets more in, and "*" lets
// everything in.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "programs/taviron-telnetd/origin_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string all = taviron::fuzz::Bytes(data, size);
  const std::size_t split = all.find('\0');
  const std::string_view origin = std::string_view(all).substr(0, split);
  const std::string_view host =
      split == std::string::npos ? std::string_view() : std::string_view(all).substr(split + 1);
  using taviron::telnetd::OriginAllowed;
  const bool alone = OriginAllowed(origin, host, {});
  FUZZ_REQUIRE(!alone || OriginAllowed(origin, host, {"https://www.example.org"}));
  FUZZ_REQUIRE(OriginAllowed(origin, host, {"*"}));
  return 0;
}
