// Fuzzes the decoding of the sysop terminal's key bytes. The first input byte
// picks UTF-8 input (bit 0) and the terminal's own key strings (bit 1); then
// come chunks, each a control byte (low six bits the chunk's length, bit 6 a
// pause after it) and the chunk. Every key is one byte or NUL and a scan
// code, no byte makes more than one key, and after a pause nothing is held.
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "layers/platform/linux/terminal/key_decoder.h"

using taviron::platform::linux_host::ExtendedKey;
using taviron::platform::linux_host::KeyDecoder;

namespace {

void TakeKeys(KeyDecoder& decoder, std::size_t& keys) {
  while (decoder.HasKey()) {
    const std::string key = decoder.Next();
    FUZZ_REQUIRE(key.size() == 1 || (key.size() == 2 && key[0] == '\0'));
    ++keys;
  }
  FUZZ_REQUIRE(decoder.Next().empty());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  KeyDecoder decoder(utf8);
  if ((data[0] & 2) != 0) {
    // What an xterm's description names for a few keys.
    decoder.AddSequence("\x1bOP", ExtendedKey(59));
    decoder.AddSequence("\x1b[15~", ExtendedKey(63));
    decoder.AddSequence("\x1b[1;5P", ExtendedKey(94));
  }
  std::size_t fed = 0;
  std::size_t keys = 0;
  std::size_t at = 1;
  while (at < size) {
    const std::uint8_t control = data[at++];
    const std::size_t length = std::min<std::size_t>(control & 0x3F, size - at);
    decoder.Feed(std::string_view(reinterpret_cast<const char*>(data + at), length));
    at += length;
    fed += length;
    if ((control & 0x40) != 0) {
      decoder.Flush();
      FUZZ_REQUIRE(!decoder.Pending());
    }
    TakeKeys(decoder, keys);
    // No byte turns into more than one key.
    FUZZ_REQUIRE(keys <= fed);
  }
  decoder.Flush();
  FUZZ_REQUIRE(!decoder.Pending());
  TakeKeys(decoder, keys);
  FUZZ_REQUIRE(keys <= fed);
  return 0;
}
