// Fuzzes the spotting of a ZMODEM session in both directions of a call.
// The input is chunks, each a control byte (bit 6: from the caller; bit 7:
// a second passes first; low six bits: the chunk's length) and the chunk.
// Each Advance takes no more than the chunk holds and at least one byte of
// it unless a session ended before that byte, the pieces cover each chunk
// exactly, a spotter fed the same bytes one at a time agrees after every
// chunk (the skipping of a session's data changes nothing), and a session
// that runs ends by silence once kTransferSilence has passed.
#include <chrono>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "layers/telnet/transfer_spotter.h"

using taviron::telnet::Instant;
using taviron::telnet::TransferSpotter;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TransferSpotter spotter;
  TransferSpotter byteWise;
  Instant now = Instant{} + std::chrono::hours(1);
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t control = data[at++];
    const std::size_t length = std::min<std::size_t>(control & 0x3F, size - at);
    std::string_view chunk(reinterpret_cast<const char*>(data + at), length);
    at += length;
    if ((control & 0x80) != 0) now += std::chrono::seconds(1);
    const bool fromCaller = (control & 0x40) != 0;
    std::size_t covered = 0;
    while (!chunk.empty()) {
      const bool wasRunning = spotter.Running();
      const std::size_t taken = spotter.Advance(chunk, now, fromCaller);
      FUZZ_REQUIRE(taken <= chunk.size());
      FUZZ_REQUIRE(taken >= 1 || (wasRunning && !spotter.Running()));
      chunk.remove_prefix(taken);
      covered += taken;
    }
    FUZZ_REQUIRE(covered == length);
    for (std::size_t i = 0; i < length; ++i) {
      std::string_view byte =
          std::string_view(reinterpret_cast<const char*>(data + at - length + i), 1);
      while (!byte.empty()) byte.remove_prefix(byteWise.Advance(byte, now, fromCaller));
    }
    FUZZ_REQUIRE(byteWise.Running() == spotter.Running());
    spotter.Expire(now);
    byteWise.Expire(now);
  }
  if (spotter.Running()) {
    FUZZ_REQUIRE(spotter.SilenceEnds() > now);
    spotter.Expire(spotter.SilenceEnds());
    FUZZ_REQUIRE(!spotter.Running());
  }
  return 0;
}
