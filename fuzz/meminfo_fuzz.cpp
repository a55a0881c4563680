// Fuzzes the reading of MemAvailable from the text of /proc/meminfo: a value
// is given only for a line that starts with the label, and it is the number
// that the line's digits after the label and its blanks spell.
#include <charconv>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "layers/platform/linux/files/linux_memory.h"

using taviron::platform::linux_host::MemAvailableKilobytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto parsed = MemAvailableKilobytes(text);
  // The first line of the right form, found independently.
  std::optional<std::uint64_t> expected;
  for (std::size_t at = 0; at <= text.size() && !expected;) {
    std::size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(at, end - at);
    at = end + 1;
    if (line.substr(0, 13) != "MemAvailable:") continue;
    line = line.substr(13);
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos) continue;
    line = line.substr(first);
    const std::size_t digits = std::min(line.find_first_not_of("0123456789"), line.size());
    if (digits == 0 || digits > 19) continue;
    std::uint64_t value = 0;
    std::from_chars(line.data(), line.data() + digits, value);
    expected = value;
  }
  FUZZ_REQUIRE(parsed == expected);
  return 0;
}
