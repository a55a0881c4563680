// Fuzzes the telnet layer with what a caller may send. The input is chunks,
// each a control byte (its low six bits the chunk's length) and the chunk,
// fed as separate reads. Nothing reaching the door outgrows what came in
// (no inflation, one byte at most per byte), the replies stay bounded by the
// commands that asked for them, a stream without IAC reaches the door as it
// came with only Enter's CR NUL and CR LF folded, and what the door sends
// comes out of a second codec unchanged.
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "layers/telnet/telnet_codec.h"

using taviron::telnet::TelnetCodec;

namespace {

// Enter's folding in text mode, written out plainly as the oracle.
std::string FoldEnter(std::string_view bytes) {
  std::string out;
  bool afterCr = false;
  for (char byte : bytes) {
    if (afterCr && (byte == '\0' || byte == '\n')) {
      afterCr = false;
      continue;
    }
    afterCr = byte == '\r';
    out.push_back(byte);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  TelnetCodec codec;
  std::string greeting;
  codec.Greet(greeting);
  std::string fed;
  std::string toDoor;
  std::string toCaller;
  std::size_t at = 0;
  while (at < size) {
    const std::uint8_t control = data[at++];
    const std::size_t length = std::min<std::size_t>(control & 0x3F, size - at);
    const std::string_view chunk(reinterpret_cast<const char*>(data + at), length);
    at += length;
    fed.append(chunk);
    codec.FromCaller(chunk, toDoor, toCaller);
    FUZZ_REQUIRE(toDoor.size() <= fed.size());
    // A reply answers a command of three bytes with three bytes at most.
    FUZZ_REQUIRE(toCaller.size() <= fed.size());
  }
  if (fed.find('\xFF') == std::string::npos) FUZZ_REQUIRE(toDoor == FoldEnter(fed));

  // The door's side: the same bytes sent to the caller, read back by a codec
  // that has agreed to binary, are the bytes sent.
  TelnetCodec door;
  std::string toFarEnd;
  door.FromDoor(fed, toFarEnd);
  TelnetCodec farEnd;
  std::string decoded;
  std::string replies;
  farEnd.FromCaller(std::string_view("\xFF\xFB\x00", 3), decoded, replies);  // WILL BINARY
  FUZZ_REQUIRE(farEnd.CallerSendsBinary());
  farEnd.FromCaller(toFarEnd, decoded, replies);
  FUZZ_REQUIRE(decoded == fed);
  return 0;
}
