// The message reader over streams cut anywhere and over garbage, and the
// decoders of each message form: what they take and what they refuse.
#include "layers/console_protocol/console_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taviron::console_protocol {
namespace {

using namespace std::string_literals;

// Builds byte streams with the encoders, feeds them to a MessageReader and checks what comes back;
// the decoders are then tried on the payloads of framed messages and on raw bytes. ReadAll takes
// messages until Next gives nothing, which can mean that the rest has not come yet or that the
// reader has failed, so the tests ask Failed to tell the two apart. A reader keeps leftover bytes
// between calls, so each case starts with a new one.
std::vector<Message> ReadAll(MessageReader& reader) {
  std::vector<Message> messages;
  while (auto message = reader.Next()) messages.push_back(*message);
  return messages;
}

TEST(MessageReader, TakesMessagesHoweverTheStreamIsCut) {
  // The s suffix keeps the zero byte inside the keys; a plain literal would end there. The Screen
  // payload is exactly kMaxPayload long, so the bound itself must be accepted, and the reader
  // passes it on although its x's are no screen frame.
  const std::string stream = EncodeHello({kVersion, kHelloTakeOver, "sysop on pts/1"}) +
                             EncodeKeys("\0;a\r"s) + Frame(Type::Detach, "") +
                             Frame(Type::Screen, std::string(kMaxPayload, 'x'));
  // Pieces of 1 and 2 bytes cut inside the three-byte header, the larger ones inside payloads, and
  // the last gives the whole stream in one Feed.
  for (const std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                                  std::size_t{4096}, stream.size()}) {
    SCOPED_TRACE(piece);
    MessageReader reader;
    std::vector<Message> messages;
    for (std::size_t at = 0; at < stream.size(); at += piece) {
      reader.Feed(std::string_view(stream).substr(at, piece));
      for (auto& message : ReadAll(reader)) messages.push_back(std::move(message));
    }
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[0].type, Type::Hello);
    EXPECT_EQ(messages[1].type, Type::Keys);
    EXPECT_EQ(messages[1].payload, "\0;a\r"s);
    EXPECT_EQ(messages[2].type, Type::Detach);
    EXPECT_TRUE(messages[2].payload.empty());
    EXPECT_EQ(messages[3].payload.size(), kMaxPayload);
    EXPECT_EQ(reader.Held(), 0u);
    EXPECT_FALSE(reader.Failed());
  }
}

TEST(MessageReader, GarbageFailsTheReaderForGood) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  // A header is the type, then the length with its low byte first: 0x01 0x20 is 0x2001, or 8193.
  // In the text case G stands as the type and ET as a length of 0x5445, or 21573.
  const std::vector<Case> cases = {
      {"unknown type", "\x09\x00\x00"s},
      {"type zero", "\x00\x00\x00"s},
      {"payload over the bound", "\x11\x01\x20"s},  // 8193
      {"text instead of frames", "GET / HTTP/1.0\r\n"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageReader reader;
    // The good Beep and the garbage arrive in one Feed: the message before the bad header must
    // still be delivered, and the failure shows only at the following Next.
    reader.Feed(Frame(Type::Beep, "") + c.bytes);
    const auto first = reader.Next();
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->type, Type::Beep);
    EXPECT_FALSE(reader.Next().has_value());
    EXPECT_TRUE(reader.Failed());
    // Nothing more is taken once it failed.
    reader.Feed(Frame(Type::Beep, ""));
    EXPECT_FALSE(reader.Next().has_value());
    EXPECT_EQ(reader.Held(), 0u);
  }
}

TEST(MessageReader, AnIncompleteMessageWaitsForTheRest) {
  MessageReader reader;
  const std::string bye = EncodeBye({ByeReason::TakenOver, "Taken over by b."});
  reader.Feed(bye.substr(0, bye.size() - 1));
  EXPECT_FALSE(reader.Next().has_value());
  EXPECT_FALSE(reader.Failed());
  // Held counts the header too, so everything fed so far is still there and one more byte
  // completes the message.
  EXPECT_EQ(reader.Held(), bye.size() - 1);
  reader.Feed(bye.substr(bye.size() - 1));
  const auto message = reader.Next();
  ASSERT_TRUE(message.has_value());
  const auto decoded = DecodeBye(message->payload);
  ASSERT_TRUE(decoded.has_value());
  EXPECT_EQ(decoded->reason, ByeReason::TakenOver);
  EXPECT_EQ(decoded->text, "Taken over by b.");
}

// The payload of a framed message.
std::string PayloadOf(const std::string& framed) {
  // Drops the header without reading it, so the argument must be exactly one framed message.
  return framed.substr(kHeaderSize);
}

TEST(Greetings, HelloAndWelcomeRoundTripAndRefuseWhatIsNotOne) {
  const auto hello =
      DecodeHello(PayloadOf(EncodeHello({kVersion, kHelloPeek, "ann\x1b[2J on pts/2"})));
  ASSERT_TRUE(hello.has_value());
  EXPECT_EQ(hello->version, kVersion);
  EXPECT_EQ(hello->flags, kHelloPeek);
  // Only the escape byte is taken out; the printable rest of the sequence stays in the name.
  EXPECT_EQ(hello->name, "ann[2J on pts/2");  // no control bytes reach a screen

  const auto welcome =
      DecodeWelcome(PayloadOf(EncodeWelcome({kVersion, WelcomeState::Busy, "bob"})));
  ASSERT_TRUE(welcome.has_value());
  EXPECT_EQ(welcome->state, WelcomeState::Busy);
  EXPECT_EQ(welcome->holder, "bob");

  // Another version still decodes, so that the other side can say so.
  const auto later = DecodeHello("TAVC\x07\x00\x00"s);
  ASSERT_TRUE(later.has_value());
  EXPECT_EQ(later->version, 7);

  // In turn: nothing at all, one byte short of the seven-byte head, a wrong tag, and a name one
  // byte over kMaxName. Both decoders must refuse all four.
  for (const std::string& bad : {""s, "TAVC\x01\x00"s, "XAVC\x01\x00\x00"s,
                                 "TAVC\x01\x00\x00"s + std::string(kMaxName + 1, 'n')}) {
    EXPECT_FALSE(DecodeHello(bad).has_value());
    EXPECT_FALSE(DecodeWelcome(bad).has_value());
  }
  // The state is the seventh byte, after the tag and the version.
  EXPECT_FALSE(DecodeWelcome("TAVC\x01\x00\x03"s).has_value());  // no such state
}

TEST(Keys, SplitIntoOrdinaryAndExtendedKeys) {
  // A zero byte starts a two-byte key, its scan code following: these six bytes give four keys.
  const auto keys = DecodeKeys("a\0;\r\0#"s);
  ASSERT_TRUE(keys.has_value());
  EXPECT_EQ(*keys, (std::vector<std::string>{"a", "\0;"s, "\r", "\0#"s}));
  EXPECT_FALSE(DecodeKeys("").has_value());
  EXPECT_FALSE(DecodeKeys("ab\0"s).has_value());  // an extended key without its scan code
  // The limit counts payload bytes, and exactly kMaxKeyBytes is still taken.
  EXPECT_FALSE(DecodeKeys(std::string(kMaxKeyBytes + 1, 'k')).has_value());
  EXPECT_TRUE(DecodeKeys(std::string(kMaxKeyBytes, 'k')).has_value());
}

TEST(Bye, ReasonsAndText) {
  EXPECT_FALSE(DecodeBye("").has_value());
  EXPECT_FALSE(DecodeBye("\x05"s).has_value());
  const auto bye = DecodeBye(PayloadOf(EncodeBye({ByeReason::SessionEnded, "The end."})));
  ASSERT_TRUE(bye.has_value());
  EXPECT_EQ(bye->reason, ByeReason::SessionEnded);
  EXPECT_EQ(bye->text, "The end.");
}

}  // namespace
}  // namespace taviron::console_protocol
