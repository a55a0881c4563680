// The console protocol between a door and the sysop's taviron-console: each
// message is a type byte, a 16-bit length (low byte first) and that many
// bytes of payload, at most kMaxPayload. Bytes in, messages out: the reader
// makes no system call, so tables of bytes test it and a fuzzer feeds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace taviron::console_protocol {

// The protocol's version, sent by both sides in their first message.
inline constexpr std::uint16_t kVersion = 1;
// The socket's name in the door's working directory.
inline constexpr std::string_view kSocketName = "taviron-console.sock";
// Every hello and welcome starts with these bytes.
inline constexpr std::string_view kMagic = "TAVC";
inline constexpr std::size_t kHeaderSize = 3;
inline constexpr std::size_t kMaxPayload = 8192;
// Longest sysop's name carried in a hello, and most keys in one message.
inline constexpr std::size_t kMaxName = 64;
inline constexpr std::size_t kMaxKeyBytes = 256;

enum class Type : std::uint8_t {
  // From the client.
  Hello = 1,   // magic, version, flags, the sysop's name
  Keys = 2,    // PC keys: ordinary bytes, or NUL and a scan code
  Detach = 3,  // no payload
  // From the door.
  Welcome = 16,  // magic, version, state, the holder's name
  Screen = 17,   // a screen frame (screen_frame.h)
  Beep = 18,     // no payload
  Bye = 19,      // a reason and a line of text; the door closes after it
};

struct Message {
  Type type;
  std::string payload;
};

// Splits a byte stream into messages. A frame of an unknown type or with a
// payload over kMaxPayload fails the reader for good: the stream is garbage.
class MessageReader {
 public:
  void Feed(std::string_view bytes);
  // The next whole message, or nothing (more bytes needed, or failed).
  std::optional<Message> Next();
  bool Failed() const { return failed_; }
  // Bytes held of a message not yet whole.
  std::size_t Held() const { return buffer_.size() - start_; }

 private:
  std::string buffer_;
  std::size_t start_ = 0;
  bool failed_ = false;
};

// One framed message; the payload must not exceed kMaxPayload.
std::string Frame(Type type, std::string_view payload);

// Hello flags.
inline constexpr std::uint8_t kHelloTakeOver = 1;  // take the console from its holder
inline constexpr std::uint8_t kHelloPeek = 2;      // one screen for a listing, then bye

struct Hello {
  std::uint16_t version = kVersion;
  std::uint8_t flags = 0;
  std::string name;  // who attaches, printable ASCII, at most kMaxName
};

enum class WelcomeState : std::uint8_t {
  Attached = 0,  // keys are taken and screens follow
  Busy = 1,      // another sysop holds it: `holder` names them
  Peek = 2,      // one screen follows, then a bye
};

struct Welcome {
  std::uint16_t version = kVersion;
  WelcomeState state = WelcomeState::Attached;
  std::string holder;  // empty when nobody holds it
};

enum class ByeReason : std::uint8_t {
  SessionEnded = 0,
  TakenOver = 1,
  Detached = 2,
  BadInput = 3,
  WrongVersion = 4,
};

struct Bye {
  ByeReason reason = ByeReason::SessionEnded;
  std::string text;
};

std::string EncodeHello(const Hello& hello);
std::string EncodeKeys(std::string_view keys);
std::string EncodeWelcome(const Welcome& welcome);
std::string EncodeBye(const Bye& bye);

// Decoders of payloads: nothing when the payload is malformed. A hello or
// welcome of another version decodes (its version says so); names keep only
// printable ASCII.
std::optional<Hello> DecodeHello(std::string_view payload);
std::optional<Welcome> DecodeWelcome(std::string_view payload);
std::optional<Bye> DecodeBye(std::string_view payload);
// The keys of a keys message one by one (one byte, or NUL and a scan code):
// nothing when it is empty, too long, or an extended key lacks its scan code.
std::optional<std::vector<std::string>> DecodeKeys(std::string_view payload);

// A name or text cut to `limit` bytes of printable ASCII (others dropped).
std::string Printable(std::string_view text, std::size_t limit);

}  // namespace taviron::console_protocol
