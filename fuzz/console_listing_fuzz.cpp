// Fuzzes the listing's readers of a door's files: the input is taken both as
// TAVIRON.CFG's text and as EXITINFO.BBS's bytes. The system directory is one
// line of the text, and a name is at most 35 glyphs of valid UTF-8.
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "programs/taviron-console/door_caller.h"

namespace cc = taviron::console_client;

namespace {

// The number of characters in valid UTF-8; -1 when it is not.
int Utf8Length(std::string_view text) {
  int characters = 0;
  for (std::size_t at = 0; at < text.size(); ++characters) {
    const auto lead = static_cast<unsigned char>(text[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : 0;
    if (length == 0 || at + length > text.size()) return -1;
    for (std::size_t next = 1; next < length; ++next) {
      if ((static_cast<unsigned char>(text[at + next]) & 0xC0) != 0x80) return -1;
    }
    at += length;
  }
  return characters;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string bytes = taviron::fuzz::Bytes(data, size);
  if (const auto systemDir = cc::SystemDirOf(bytes)) {
    FUZZ_REQUIRE(systemDir->find('\n') == std::string::npos);
    FUZZ_REQUIRE(bytes.find(*systemDir) != std::string::npos);
  }
  if (const auto name = cc::CallerNameOf(bytes)) {
    const int glyphs = Utf8Length(*name);
    FUZZ_REQUIRE(glyphs >= 0 && glyphs <= 35);
    FUZZ_REQUIRE(glyphs == static_cast<unsigned char>(bytes[241]));
  }
  return 0;
}
