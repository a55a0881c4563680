// Fuzzes the console protocol's reader as the door and taviron-console read
// it from the socket: the input is cut into pieces (the first byte gives the
// piece length), fed to the reader, and every message is decoded by its
// type. A message never exceeds the bound, the reader holds no more than one
// message, whatever decodes encodes back to the same, and a frame that does
// not apply leaves the screen as it was.
#include <algorithm>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "layers/console_protocol/console_protocol.h"
#include "layers/console_protocol/screen_frame.h"

namespace cp = taviron::console_protocol;

namespace {

std::string PayloadOf(const std::string& framed) {
  return framed.substr(cp::kHeaderSize);
}

void Check(const cp::Message& message, cp::ScreenState& screen) {
  FUZZ_REQUIRE(message.payload.size() <= cp::kMaxPayload);
  switch (message.type) {
    case cp::Type::Hello:
      if (const auto hello = cp::DecodeHello(message.payload)) {
        const auto again = cp::DecodeHello(PayloadOf(cp::EncodeHello(*hello)));
        FUZZ_REQUIRE(again && again->version == hello->version && again->flags == hello->flags &&
                     again->name == hello->name);
        FUZZ_REQUIRE(hello->name.size() <= cp::kMaxName);
      }
      break;
    case cp::Type::Welcome:
      if (const auto welcome = cp::DecodeWelcome(message.payload)) {
        const auto again = cp::DecodeWelcome(PayloadOf(cp::EncodeWelcome(*welcome)));
        FUZZ_REQUIRE(again && again->state == welcome->state && again->holder == welcome->holder);
      }
      break;
    case cp::Type::Bye:
      if (const auto bye = cp::DecodeBye(message.payload)) {
        const auto again = cp::DecodeBye(PayloadOf(cp::EncodeBye(*bye)));
        FUZZ_REQUIRE(again && again->reason == bye->reason && again->text == bye->text);
      }
      break;
    case cp::Type::Keys:
      if (const auto keys = cp::DecodeKeys(message.payload)) {
        std::string joined;
        for (const std::string& key : *keys) {
          FUZZ_REQUIRE(key.size() == 1 || (key.size() == 2 && key[0] == '\0'));
          joined += key;
        }
        FUZZ_REQUIRE(joined == message.payload);
      }
      break;
    case cp::Type::Screen: {
      const cp::ScreenState before = screen;
      if (cp::ApplyFrame(message.payload, screen)) {
        cp::ScreenState copy;
        FUZZ_REQUIRE(cp::ApplyFrame(cp::EncodeFrame(nullptr, screen), copy));
        FUZZ_REQUIRE(copy == screen);
        FUZZ_REQUIRE(cp::EncodeFrame(&screen, copy).empty());
      } else {
        FUZZ_REQUIRE(screen == before);
      }
      break;
    }
    case cp::Type::Detach:
    case cp::Type::Beep:
      break;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = std::max<std::size_t>(1, data[0]) * 16;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  cp::MessageReader reader;
  cp::ScreenState screen;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    reader.Feed(bytes.substr(at, piece));
    while (const auto message = reader.Next()) Check(*message, screen);
    FUZZ_REQUIRE(reader.Held() < cp::kHeaderSize + cp::kMaxPayload);
  }
  return 0;
}
