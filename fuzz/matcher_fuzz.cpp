// Fuzzes the 8.3 matcher. The input splits at its first NUL into a pattern
// and a name (without a NUL, the first half is the pattern). Properties of
// the rule: a name matches itself and its own upper-case spelling, "*.*"
// matches every visible name, and a hidden name (a leading dot or a control
// byte) matches nothing.
#include <algorithm>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "layers/platform/ascii_case.h"
#include "layers/platform/dir_search.h"

using taviron::platform::Matches83;

namespace {

using taviron::platform::UpperAscii;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t nul = input.find('\0');
  const std::size_t cut = nul == std::string_view::npos ? size / 2 : nul;
  const std::string_view pattern = input.substr(0, cut);
  const std::string_view name = input.substr(std::min(size, cut + (nul == cut ? 1 : 0)));

  const bool matched = Matches83(pattern, name);
  const bool visible =
      !name.empty() && name.front() != '.' && std::none_of(name.begin(), name.end(), [](char c) {
        return static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) == 0x7F;
      });
  if (!visible) FUZZ_REQUIRE(!matched);
  FUZZ_REQUIRE(Matches83(UpperAscii(pattern), name) == matched);
  FUZZ_REQUIRE(Matches83(pattern, UpperAscii(name)) == matched);
  FUZZ_REQUIRE(Matches83("*.*", name) == visible);
  FUZZ_REQUIRE(Matches83(name, name) == visible);
  // A star at the end widens the last part of the pattern, never narrows it.
  if (matched) FUZZ_REQUIRE(Matches83(std::string(pattern) + "*", name));
  return 0;
}
