// The codec as tables of caller bytes and what reaches the door and the
// caller: each case is fed whole, byte by byte, and split in two at every
// point, since a socket read may end anywhere.
#include "layers/telnet/telnet_codec.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taviron::telnet {
namespace {

using namespace std::string_literals;

// Telnet bytes spelled out.
const std::string IAC = "\xFF";
const std::string WILL = IAC + "\xFB";
const std::string WONT = IAC + "\xFC";
const std::string DO = IAC + "\xFD";
const std::string DONT = IAC + "\xFE";
const std::string SB = IAC + "\xFA";
const std::string SE = IAC + "\xF0";
// The s suffix keeps the zero byte: made from a plain literal, the string would end at it and be
// empty, and WILL + BINARY would lose its option byte.
const std::string BINARY = "\x00"s;
const std::string ECHO = "\x01";
const std::string SGA = "\x03";
const std::string TTYPE = "\x18";
const std::string NAWS = "\x1F";
const std::string COMPRESS2 = "\x56";

// Six offers of three bytes each (IAC, verb, option), 18 bytes in the order Greet must write them.
// The constants it uses must stay above it, since they are built in the order they stand here.
const std::string kGreeting =
    WILL + ECHO + WILL + SGA + DO + SGA + WILL + BINARY + DO + BINARY + DO + TTYPE;
const std::string kSendYourType = SB + TTYPE + "\x01" + SE;

// Both strings gather the output of a whole run of reads, so one read and many can be compared
// directly.
struct Result {
  std::string toDoor;
  std::string toCaller;
};

// Feeds `pieces` to a codec (greeted first when `greet`), in order.
Result Feed(const std::vector<std::string>& pieces, bool greet) {
  TelnetCodec codec;
  Result result;
  std::string greeting;
  // The greeting goes to a string of its own, so that toCaller holds replies only; the tables
  // leave the offers out.
  if (greet) codec.Greet(greeting);
  // One codec takes the pieces in turn, so what it must remember across a cut (a CR, a lone IAC,
  // an open subnegotiation) is put to the test.
  for (const std::string& piece : pieces) codec.FromCaller(piece, result.toDoor, result.toCaller);
  return result;
}

struct CallerCase {
  const char* name;
  bool greet;         // the adapter's offer went out first
  std::string bytes;  // from the caller
  std::string toDoor;
  std::string toCaller;  // replies
};

// In text mode a NUL or LF is dropped only directly after a CR. For CR NUL NUL CR LF LF the first
// CR takes the first NUL with it and the second CR the first LF, which leaves CR NUL CR LF. Once
// the caller's WILL BINARY is agreed, both pairs pass whole; WONT BINARY brings the dropping back,
// so CR LF, WONT BINARY, CR LF gives CR LF CR and the reply DONT BINARY.
std::vector<CallerCase> CallerCases() {
  // A literal is broken off after \xFF where a letter such as b follows, since b would be read as
  // one more hex digit. With greet true, WILL BINARY answers an offer already made and draws no
  // reply; with greet false it is a request and is answered DO BINARY.
  return {
      {"plain keys pass", true, "1\r", "1\r", ""},
      {"control and high bytes pass", true, "\x1b[A\x01\x80\xFE", "\x1b[A\x01\x80\xFE", ""},
      {"IAC IAC is one 0xFF", true, "a" + IAC + IAC + "b" + IAC + IAC + IAC + IAC,
       "a\xFF"
       "b\xFF\xFF",
       ""},
      {"commands are taken out", true,
       "a" + IAC + "\xF1" + IAC + "\xF9" + IAC + "\xF6" + IAC + "\xF3" + IAC + "\xF4" + "b", "ab",
       ""},  // NOP GA AYT BRK IP
      {"text mode: CR NUL is CR", true, "x\r"s + "\0"s + "y", "x\ry", ""},
      {"text mode: CR LF is CR", true, "x\r\ny", "x\ry", ""},
      {"text mode: lone LF and NUL pass", true, "\n\0"s + "a\n", "\n\0a\n"s, ""},
      {"text mode: CR CR LF", true, "\r\r\n", "\r\r", ""},
      {"text mode: only the byte right after CR goes", true, "\r\0\0"s + "\r\n\n", "\r\0\r\n"s, ""},
      {"binary after the caller agrees: CR NUL and CR LF pass", true, WILL + BINARY + "\r\0\r\n"s,
       "\r\0\r\n"s, ""},
      {"text again after WONT BINARY", true, WILL + BINARY + "\r\n" + WONT + BINARY + "\r\n",
       "\r\n\r", DONT + BINARY},
      {"DO BINARY alone leaves the caller's side in text", true, DO + BINARY + "\r\n", "\r", ""},
      {"answers to the offer are not answered again", true,
       DO + ECHO + DO + SGA + WILL + SGA + DO + BINARY + WILL + BINARY, "", ""},
      {"refusals of the offer are lived with", true,
       DONT + ECHO + DONT + SGA + WONT + SGA + DONT + BINARY + WONT + BINARY + "k", "k", ""},
      {"options asked for by the caller", false,
       WILL + BINARY + DO + ECHO + WILL + ECHO + DO + TTYPE + WILL + NAWS, "",
       DO + BINARY + WILL + ECHO + DONT + ECHO + WONT + TTYPE + DONT + NAWS},
      {"a subnegotiation never reaches the door", true, "a" + SB + TTYPE + "\x00xterm"s + SE + "b",
       "ab", ""},
      {"IAC IAC and CR inside a subnegotiation stay there", true,
       SB + NAWS + "\x00\x50"s + IAC + IAC + "\r\n" + SE + "c", "c", ""},
      {"an unfinished subnegotiation reaches nothing", true, SB + TTYPE + std::string(300, 'z'), "",
       ""},
      {"a subnegotiation beyond libtelnet's buffer is dropped to its end", true,
       "a" + SB + TTYPE + std::string(20000, 'z') + SE + "b", "ab", ""},
      {"an unagreed compression start does not inflate the stream", true,
       "a" + SB + COMPRESS2 + SE + "\x78\x9c\x4b\x4c\x4a\x06\x00", "a", ""},
  };
}

class CallerTable : public ::testing::TestWithParam<CallerCase> {};

TEST_P(CallerTable, WholeByteByByteAndSplit) {
  const CallerCase& c = GetParam();
  const Result whole = Feed({c.bytes}, c.greet);
  // A wrong length ends the case here, before long strings are compared and the slower feeds
  // begin.
  ASSERT_EQ(whole.toDoor.size(), c.toDoor.size());
  EXPECT_EQ(whole.toDoor, c.toDoor);
  EXPECT_EQ(whole.toCaller, c.toCaller);

  // The compression case drops the rest of the read that carried the
  // marker, so only the whole feed is defined for it.
  if (c.bytes.find(SB + COMPRESS2) != std::string::npos) return;
  std::vector<std::string> bytes;
  // The count-and-character form keeps a NUL as a piece of one byte.
  for (char byte : c.bytes) bytes.emplace_back(1, byte);
  const Result single = Feed(bytes, c.greet);
  ASSERT_EQ(single.toDoor.size(), c.toDoor.size()) << "byte by byte";
  EXPECT_EQ(single.toDoor, c.toDoor) << "byte by byte";
  EXPECT_EQ(single.toCaller, c.toCaller) << "byte by byte";
  // Splitting costs about the square of the length: the 20007-byte case would need 20006 feeds,
  // some 400 million bytes. The unfinished subnegotiation, 303 bytes, stays under the limit and is
  // split at 302 points.
  if (c.bytes.size() > 400) return;
  // Neither part is ever empty. Splitting "x\r\ny" at 2 feeds "x\r" and then "\ny": the LF must go
  // although its CR came in the earlier read.
  for (std::size_t at = 1; at < c.bytes.size(); ++at) {
    const Result split = Feed({c.bytes.substr(0, at), c.bytes.substr(at)}, c.greet);
    EXPECT_EQ(split.toDoor, c.toDoor) << "split at " << at;
    EXPECT_EQ(split.toCaller, c.toCaller) << "split at " << at;
  }
}

INSTANTIATE_TEST_SUITE_P(Codec, CallerTable, ::testing::ValuesIn(CallerCases()),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // wants each name once, so case names must still differ after the
                           // replacement: "text mode: CR CR LF" becomes text_mode__CR_CR_LF.
                           std::string name;
                           for (const char* p = info.param.name; *p != '\0'; ++p)
                             name += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return name;
                         });

TEST(TelnetCodec, GreetsWithTheSixOffers) {
  TelnetCodec codec;
  // Text already there shows that Greet appends and does not overwrite.
  std::string toCaller = "before";
  codec.Greet(toCaller);
  EXPECT_EQ(toCaller, "before" + kGreeting);
}

TEST(TelnetCodec, TracksBothBinaryDirections) {
  TelnetCodec codec;
  std::string toDoor;
  std::string toCaller;
  codec.Greet(toCaller);
  // An offer alone switches nothing; each direction waits for the caller's agreement.
  EXPECT_FALSE(codec.CallerSendsBinary());
  EXPECT_FALSE(codec.AdapterSendsBinary());
  // DO lets the adapter send binary, while WILL speaks for the caller's own bytes, so each must
  // move one flag and leave the other.
  codec.FromCaller(DO + BINARY, toDoor, toCaller);
  EXPECT_TRUE(codec.AdapterSendsBinary());
  EXPECT_FALSE(codec.CallerSendsBinary());
  codec.FromCaller(WILL + BINARY, toDoor, toCaller);
  EXPECT_TRUE(codec.CallerSendsBinary());
  codec.FromCaller(WONT + BINARY + DONT + BINARY, toDoor, toCaller);
  EXPECT_FALSE(codec.CallerSendsBinary());
  EXPECT_FALSE(codec.AdapterSendsBinary());
  // libtelnet confirms the caller's turning off, as RFC 1143 asks.
  EXPECT_EQ(toCaller, kGreeting + DONT + BINARY + WONT + BINARY);
}

struct TypeCase {
  const char* name;
  std::vector<std::string> pieces;  // from the caller, after the greeting
  TelnetCodec::TypeAnswer answer;
  std::string type;
  std::string toCaller;  // after the greeting
  std::string toDoor;
};

// The caller's terminal type: asked once the caller agrees, its first
// answer kept, a refusal or silence told apart, nothing of it for the door.
TEST(TelnetCodec, AsksTheTerminalTypeAndKeepsTheFirstName) {
  // An opened answer, with zero for IS; each case adds the name and closes it with SE.
  const std::string is = SB + TTYPE + "\x00"s;
  // The request for the type follows WILL TTYPE and is expected once, even when a second name
  // arrives. The case in pieces cuts after SB, inside the name and between IAC and its final byte,
  // and must still give "ansi-bbs".
  const std::vector<TypeCase> cases = {
      {"no answer yet", {"a"}, TelnetCodec::TypeAnswer::Asked, "", "", "a"},
      {"agreed and named",
       {WILL + TTYPE, is + "XTERM-256COLOR" + SE + "k"},
       TelnetCodec::TypeAnswer::Named,
       "XTERM-256COLOR",
       kSendYourType,
       "k"},
      {"named in pieces",
       {WILL + TTYPE + SB, TTYPE + "\x00"s + "ans", "i-bbs" + IAC, "\xF0"},
       TelnetCodec::TypeAnswer::Named,
       "ansi-bbs",
       kSendYourType,
       ""},
      {"refused", {WONT + TTYPE + "k"}, TelnetCodec::TypeAnswer::Refused, "", "", "k"},
      {"only the first name counts",
       {WILL + TTYPE, is + "syncterm" + SE, is + "ansi" + SE},
       TelnetCodec::TypeAnswer::Named,
       "syncterm",
       kSendYourType,
       ""},
      {"a SEND from the caller is no name",
       {WILL + TTYPE, SB + TTYPE + "\x01" + SE},
       TelnetCodec::TypeAnswer::Asked,
       "",
       kSendYourType,
       ""},
      {"a long name is cut",
       {WILL + TTYPE, is + std::string(300, 'v') + SE},
       TelnetCodec::TypeAnswer::Named,
       std::string(TelnetCodec::kLongestTerminalType, 'v'),
       kSendYourType,
       ""},
  };
  for (const TypeCase& c : cases) {
    TelnetCodec codec;
    std::string toCaller;
    std::string toDoor;
    EXPECT_EQ(codec.TerminalTypeAnswer(), TelnetCodec::TypeAnswer::Unasked) << c.name;
    codec.Greet(toCaller);
    // Drops the greeting, so that only what the caller's answers draw is compared.
    toCaller.clear();
    for (const std::string& piece : c.pieces) codec.FromCaller(piece, toDoor, toCaller);
    EXPECT_EQ(codec.TerminalTypeAnswer(), c.answer) << c.name;
    EXPECT_EQ(codec.TerminalType(), c.type) << c.name;
    EXPECT_EQ(toCaller, c.toCaller) << c.name;
    EXPECT_EQ(toDoor, c.toDoor) << c.name;
  }
}

// What the greeting turned on is turned off, the terminal type included.
TEST(TelnetCodec, FarewellTurnsOffWhatTheCallerAgreedTo) {
  TelnetCodec codec;
  std::string toCaller;
  std::string toDoor;
  codec.Greet(toCaller);
  codec.FromCaller(DO + ECHO + DO + SGA + WILL + SGA + DO + BINARY + WILL + BINARY + WILL + TTYPE,
                   toDoor, toCaller);
  // Drops the greeting and the request for the type that WILL TTYPE drew.
  toCaller.clear();
  // The expected bytes are the greeting's offers in the same order, with WILL turned to WONT and
  // DO to DONT.
  codec.Farewell(toCaller);
  EXPECT_EQ(toCaller,
            WONT + ECHO + WONT + SGA + DONT + SGA + WONT + BINARY + DONT + BINARY + DONT + TTYPE);
}

TEST(TelnetCodec, RecoversAfterAForcedCompressionStart) {
  TelnetCodec codec;
  std::string toDoor;
  std::string toCaller;
  codec.Greet(toCaller);
  codec.FromCaller(WILL + BINARY + SB + COMPRESS2 + SE + std::string(5000, '\x55'), toDoor,
                   toCaller);
  // The 5000 bytes that shared a read with the marker must not reach the door, but this next read
  // must. Its LF survives only because the binary mode agreed before the marker still holds; in
  // text mode the result would be "plain\r".
  codec.FromCaller("plain\r\n", toDoor, toCaller);
  EXPECT_EQ(toDoor, "plain\r\n");
}

struct DoorCase {
  const char* name;
  std::string bytes;
  std::string toCaller;
};

TEST(TelnetCodec, DoublesEveryFFTowardsTheCallerAndNothingElse) {
  const std::vector<DoorCase> cases = {
      {"empty", "", ""},
      {"plain", "Menu\r\n", "Menu\r\n"},
      {"one FF", "\xFF", "\xFF\xFF"},
      {"FF runs",
       "a\xFF\xFF"
       "b\xFF",
       "a\xFF\xFF\xFF\xFF"
       "b\xFF\xFF"},
      {"CR NUL LF and FE pass", "\r\0\n\xFE\r"s, "\r\0\n\xFE\r"s},
  };
  for (const DoorCase& c : cases) {
    TelnetCodec codec;
    std::string toCaller = "x";
    codec.FromDoor(c.bytes, toCaller);
    EXPECT_EQ(toCaller, "x" + c.toCaller) << c.name;
  }
  // Every byte value, with each FF doubled.
  std::string all;
  std::string expected;
  for (int value = 0; value < 256; ++value) {
    all.push_back(static_cast<char>(value));
    expected.push_back(static_cast<char>(value));
  }
  // 0xFF is the last value of the loop, so one more at the end is its doubling: 256 bytes in, 257
  // out.
  expected.push_back('\xFF');
  TelnetCodec codec;
  std::string toCaller;
  codec.FromDoor(all, toCaller);
  EXPECT_EQ(toCaller, expected);
}

}  // namespace
}  // namespace taviron::telnet
