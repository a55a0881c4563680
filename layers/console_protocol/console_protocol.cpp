// Framing and the message forms of the console protocol.
#include "layers/console_protocol/console_protocol.h"

namespace taviron::console_protocol {

namespace {

// Turns messages into framed bytes and back. On the way out an encoder builds the payload and
// Frame puts the type and length before it. On the way in Feed appends the received bytes to a
// buffer, Next cuts whole messages from it, and the caller hands each payload to the decoder for
// its type. One Feed can complete several messages, so Next is to be called until it gives
// nothing. Names and texts go through Printable in both directions, so neither side relies on the
// other to filter them.
bool KnownType(std::uint8_t type) {
  switch (static_cast<Type>(type)) {
    case Type::Hello:
    case Type::Keys:
    case Type::Detach:
    case Type::Welcome:
    case Type::Screen:
    case Type::Beep:
    case Type::Bye:
      return true;
  }
  return false;
}

// Serves the length in the frame header as well as the version: 300 goes out as 0x2C, 0x01.
void PutVersion(std::string& out, std::uint16_t version) {
  out.push_back(static_cast<char>(version & 0xFF));
  out.push_back(static_cast<char>(version >> 8));
}

// The casts keep a byte from 0x80 up from turning negative and spoiling the other half. Two bytes
// must be there from `at`; the callers check that first.
std::uint16_t VersionAt(std::string_view bytes, std::size_t at) {
  return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[at]) |
                                    (static_cast<std::uint8_t>(bytes[at + 1]) << 8));
}

// Magic, version and one byte: the common head of a hello and a welcome.
constexpr std::size_t kGreetingSize = 4 + 2 + 1;

// Once this holds, the version at offset 4 and the single byte at offset 6 can be read without
// another size check.
bool GreetingHead(std::string_view payload) {
  return payload.size() >= kGreetingSize && payload.substr(0, kMagic.size()) == kMagic;
}

}  // namespace

void MessageReader::Feed(std::string_view bytes) {
  // A failed reader takes no more bytes, so its buffer stays empty however much still arrives.
  if (failed_) return;
  // What was taken is dropped before the buffer grows.
  if (start_ > 0) {
    buffer_.erase(0, start_);
    start_ = 0;
  }
  buffer_.append(bytes);
}

std::optional<Message> MessageReader::Next() {
  if (failed_ || Held() < kHeaderSize) return std::nullopt;
  // A view into buffer_, good only while the buffer is unchanged; the message gets its own copy of
  // the payload.
  const std::string_view held = std::string_view(buffer_).substr(start_);
  const auto type = static_cast<std::uint8_t>(held[0]);
  const std::size_t length = VersionAt(held, 1);
  // Judged from the header alone, so an oversized message fails at once and is never collected. A
  // length of 8192 passes, 8193 fails.
  if (!KnownType(type) || length > kMaxPayload) {
    failed_ = true;
    buffer_.clear();
    start_ = 0;
    return std::nullopt;
  }
  // start_ has not moved, so the next call reads the same header again with more bytes behind it.
  // A length of 10 needs 13 bytes held.
  if (held.size() < kHeaderSize + length) return std::nullopt;
  Message message{static_cast<Type>(type), std::string(held.substr(kHeaderSize, length))};
  // Only the start moves; the bytes are removed by the next Feed, once for all messages taken.
  start_ += kHeaderSize + length;
  return message;
}

std::string Frame(Type type, std::string_view payload) {
  std::string out;
  out.reserve(kHeaderSize + payload.size());
  out.push_back(static_cast<char>(type));
  // The length field has 16 bits, so the cast is exact only while the payload keeps to its limit.
  PutVersion(out, static_cast<std::uint16_t>(payload.size()));
  out.append(payload);
  return out;
}

std::string Printable(std::string_view text, std::size_t limit) {
  std::string out;
  for (const char byte : text) {
    // The limit counts bytes kept, not bytes read, so dropped ones use up no room.
    if (out.size() >= limit) break;
    // Bytes from 0x80 up fail in either case: below 0x20 where char is signed, above 0x7E where it
    // is not.
    if (byte >= 0x20 && byte < 0x7F) out.push_back(byte);
  }
  return out;
}

std::string EncodeHello(const Hello& hello) {
  std::string payload(kMagic);
  PutVersion(payload, hello.version);
  payload.push_back(static_cast<char>(hello.flags));
  payload.append(Printable(hello.name, kMaxName));
  return Frame(Type::Hello, payload);
}

std::string EncodeKeys(std::string_view keys) {
  return Frame(Type::Keys, keys.substr(0, kMaxKeyBytes));
}

std::string EncodeWelcome(const Welcome& welcome) {
  std::string payload(kMagic);
  PutVersion(payload, welcome.version);
  payload.push_back(static_cast<char>(welcome.state));
  payload.append(Printable(welcome.holder, kMaxName));
  return Frame(Type::Welcome, payload);
}

std::string EncodeBye(const Bye& bye) {
  std::string payload(1, static_cast<char>(bye.reason));
  // 200 bytes of text and the reason make 201, the most DecodeBye accepts; the two must change
  // together.
  payload.append(Printable(bye.text, 200));
  return Frame(Type::Bye, payload);
}

std::optional<Hello> DecodeHello(std::string_view payload) {
  // The longest payload is 7 + 64 = 71 bytes; a longer name is refused here, not cut.
  if (!GreetingHead(payload) || payload.size() > kGreetingSize + kMaxName) return std::nullopt;
  Hello hello;
  hello.version = VersionAt(payload, 4);
  hello.flags = static_cast<std::uint8_t>(payload[6]);
  hello.name = Printable(payload.substr(kGreetingSize), kMaxName);
  return hello;
}

std::optional<Welcome> DecodeWelcome(std::string_view payload) {
  if (!GreetingHead(payload) || payload.size() > kGreetingSize + kMaxName) return std::nullopt;
  Welcome welcome;
  welcome.version = VersionAt(payload, 4);
  const auto state = static_cast<std::uint8_t>(payload[6]);
  // The states run from 0 without a gap, so comparing with the last is enough. A state added after
  // Peek must take its place here, and the same goes for ByeReason in DecodeBye.
  if (state > static_cast<std::uint8_t>(WelcomeState::Peek)) return std::nullopt;
  welcome.state = static_cast<WelcomeState>(state);
  welcome.holder = Printable(payload.substr(kGreetingSize), kMaxName);
  return welcome;
}

std::optional<Bye> DecodeBye(std::string_view payload) {
  if (payload.empty() || payload.size() > 201) return std::nullopt;
  const auto reason = static_cast<std::uint8_t>(payload[0]);
  if (reason > static_cast<std::uint8_t>(ByeReason::WrongVersion)) return std::nullopt;
  return Bye{static_cast<ByeReason>(reason), Printable(payload.substr(1), 200)};
}

std::optional<std::vector<std::string>> DecodeKeys(std::string_view payload) {
  if (payload.empty() || payload.size() > kMaxKeyBytes) return std::nullopt;
  std::vector<std::string> keys;
  for (std::size_t at = 0; at < payload.size();) {
    // NUL opens a two-byte key. The bytes 'a', NUL, 'b' give two keys, "a" and the pair NUL 'b'.
    const std::size_t length = payload[at] == '\0' ? 2 : 1;
    // A NUL as the last byte refuses the whole message, including the keys already split off.
    if (at + length > payload.size()) return std::nullopt;
    keys.emplace_back(payload.substr(at, length));
    at += length;
  }
  return keys;
}

}  // namespace taviron::console_protocol
