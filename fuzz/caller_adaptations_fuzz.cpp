// Fuzzes the relay's adaptations as a whole, both directions of one call.
// The input's first byte picks the character-set choice and the terminal
// type; the rest is chunks, each a control byte (bit 6: from the caller;
// bit 7: 50 ms pass first; low six bits: the chunk's length) and the chunk.
// While a transfer runs on both sides of a chunk that cannot end one (no
// 'O', no CAN), its bytes pass as they are; the door never gets more than
// the caller sent; the door's output grows by at most what UTF-8 and the
// homing add; a deadline is always there while the terminal is being found
// out, and once every wait has run out nothing is held any more.
#include <chrono>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "layers/telnet/caller_adaptations.h"

using namespace taviron::telnet;

namespace {

bool CannotEnd(std::string_view chunk) {
  return chunk.find_first_of("O\x18") == std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static const CharsetChoice kChoices[] = {CharsetChoice::Auto, CharsetChoice::Cp437,
                                           CharsetChoice::Utf8, CharsetChoice::Auto};
  static const std::string_view kTypes[] = {"", "xterm", "ansi-bbs", "xterm-utf-8"};
  CallerAdaptations adaptations(kChoices[data[0] & 3]);
  Instant now = Instant{} + std::chrono::hours(1);
  adaptations.Begin(now);
  std::string toDoor;
  std::string toCaller;
  if ((data[0] & 4) != 0) adaptations.TerminalTypeKnown(kTypes[(data[0] >> 3) & 3], now, toCaller);
  std::size_t fromCaller = 0;
  std::size_t at = 1;
  while (at < size) {
    const std::uint8_t control = data[at++];
    const std::size_t length = std::min<std::size_t>(control & 0x3F, size - at);
    const std::string_view chunk(reinterpret_cast<const char*>(data + at), length);
    at += length;
    if ((control & 0x80) != 0) now += std::chrono::milliseconds(50);
    if (adaptations.Settling()) FUZZ_REQUIRE(adaptations.NextDeadline().has_value());
    adaptations.Tick(now, toDoor, toCaller);
    const bool runningBefore = adaptations.TransferRunning();
    const std::size_t doorBefore = toDoor.size();
    const std::size_t callerBefore = toCaller.size();
    if ((control & 0x40) != 0) {
      fromCaller += length;
      adaptations.FromCaller(chunk, now, toDoor, toCaller);
      if (runningBefore && adaptations.TransferRunning() && CannotEnd(chunk))
        FUZZ_REQUIRE(toDoor.compare(doorBefore, std::string::npos, chunk) == 0);
    } else {
      adaptations.FromDoor(chunk, now, toCaller);
      if (runningBefore && adaptations.TransferRunning() && CannotEnd(chunk))
        FUZZ_REQUIRE(toCaller.compare(callerBefore, std::string::npos, chunk) == 0);
      // Three bytes of UTF-8 per byte at most, ESC "[H" per four bytes.
      FUZZ_REQUIRE(toCaller.size() - callerBefore <= 4 * length);
    }
    FUZZ_REQUIRE(toDoor.size() <= fromCaller);
  }
  // Every wait runs out: nothing stays held.
  for (int step = 0; step < 4 * 128 + 8; ++step) {
    now += std::chrono::seconds(30);
    adaptations.Tick(now, toDoor, toCaller);
  }
  FUZZ_REQUIRE(!adaptations.Settling());
  FUZZ_REQUIRE(!adaptations.TransferRunning());
  FUZZ_REQUIRE(!adaptations.NextDeadline().has_value());
  return 0;
}
