// The terminal key decoder: escape forms, Alt letters, Esc time-outs, split
// reads and UTF-8 input.
#include "layers/platform/linux/terminal/key_decoder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taviron::platform::linux_host {
namespace {

using Keys = std::vector<std::string>;

std::string Ext(int scanCode) {
  return ExtendedKey(static_cast<char>(scanCode));
}

struct DecodeCase {
  const char* name;
  std::vector<std::string> reads;  // each fed as one read from the terminal
  bool pause;                      // the waiting time passes after the last read
  Keys keys;
  bool utf8 = true;
};

Keys Drain(KeyDecoder& decoder) {
  Keys keys;
  while (decoder.HasKey()) keys.push_back(decoder.Next());
  return keys;
}

class Decoding : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(Decoding, GivesPcKeys) {
  const DecodeCase& c = GetParam();
  KeyDecoder decoder(c.utf8);
  for (const std::string& read : c.reads) decoder.Feed(read);
  if (c.pause) decoder.Flush();
  EXPECT_EQ(Drain(decoder), c.keys);
  if (c.pause) {
    EXPECT_FALSE(decoder.Pending());
  }
}

const std::string kEsc = "\x1b";
const std::string kUp = Ext(72), kDown = Ext(80), kLeft = Ext(75), kRight = Ext(77);

INSTANTIATE_TEST_SUITE_P(
    Cases, Decoding,
    ::testing::Values(
        // Ordinary keys, Enter and Backspace in both forms.
        DecodeCase{"Letters", {"aZ1 "}, false, {"a", "Z", "1", " "}},
        DecodeCase{"EnterAsCr", {"\r"}, false, {"\r"}},
        DecodeCase{"EnterAsLf", {"\n"}, false, {"\r"}},
        DecodeCase{"BackspaceAsDel", {"\x7f"}, false, {"\b"}},
        DecodeCase{"BackspaceAsCtrlH", {"\x08"}, false, {"\b"}},
        DecodeCase{"CtrlAtIsExtended", {std::string(1, '\0')}, false, {Ext(3)}},
        // Function keys in the forms terminals send.
        DecodeCase{"F1Ss3", {"\x1bOP"}, false, {Ext(59)}},
        DecodeCase{"F1Tilde", {"\x1b[11~"}, false, {Ext(59)}},
        DecodeCase{"F1LinuxConsole", {"\x1b[[A"}, false, {Ext(59)}},
        DecodeCase{"F1WithModifier", {"\x1b[1;5P"}, false, {Ext(59)}},
        DecodeCase{"F4Ss3", {"\x1bOS"}, false, {Ext(62)}},
        DecodeCase{"F5Tilde", {"\x1b[15~"}, false, {Ext(63)}},
        DecodeCase{"F6Tilde", {"\x1b[17~"}, false, {Ext(64)}},
        DecodeCase{"F10Tilde", {"\x1b[21~"}, false, {Ext(68)}},
        // Alt with a letter is Esc and the letter; a meta byte is not Alt.
        DecodeCase{"AltH", {"\x1bh"}, false, {Ext(35)}},
        DecodeCase{"AltShiftH", {"\x1bH"}, false, {Ext(35)}},
        DecodeCase{"AltQAndAltM", {"\x1bq\x1bm"}, false, {Ext(16), Ext(50)}},
        DecodeCase{"MetaByteIsNoAlt", {"\xe8"}, false, {"\xe8"}, false},
        DecodeCase{"EscOAloneIsAltO", {"\x1bO"}, true, {Ext(24)}},
        // The cursor block.
        DecodeCase{"ArrowsCsi", {"\x1b[A\x1b[B\x1b[D\x1b[C"}, false, {kUp, kDown, kLeft, kRight}},
        DecodeCase{"ArrowsSs3", {"\x1bOA\x1bOB\x1bOD\x1bOC"}, false, {kUp, kDown, kLeft, kRight}},
        DecodeCase{"ArrowWithModifier", {"\x1b[1;2C"}, false, {kRight}},
        DecodeCase{"HomeEndForms",
                   {"\x1b[H\x1b[F\x1bOH\x1bOF\x1b[1~\x1b[4~\x1b[7~\x1b[8~"},
                   false,
                   {Ext(71), Ext(79), Ext(71), Ext(79), Ext(71), Ext(79), Ext(71), Ext(79)}},
        DecodeCase{"PagesInsertDelete",
                   {"\x1b[5~\x1b[6~\x1b[2~\x1b[3~"},
                   false,
                   {Ext(73), Ext(81), Ext(82), Ext(83)}},
        // Esc alone, and Esc before something that starts no sequence.
        DecodeCase{"LoneEscWaits", {"\x1b"}, false, {}},
        DecodeCase{"LoneEscAfterPause", {"\x1b"}, true, {kEsc}},
        DecodeCase{"TwoEscs", {"\x1b\x1b"}, true, {kEsc, kEsc}},
        DecodeCase{"EscThenDigit",
                   {"\x1b"
                    "1"},
                   false,
                   {kEsc, "1"}},
        DecodeCase{"EscThenArrow", {"\x1b\x1b[A"}, false, {kEsc, kUp}},
        DecodeCase{"CutSequenceAfterPause", {"\x1b[1;"}, true, {kEsc, "[", "1", ";"}},
        // A sequence split across reads.
        DecodeCase{"SplitAfterBracket", {"\x1b[", "A"}, false, {kUp}},
        DecodeCase{"SplitAfterEsc", {"\x1b", "OP"}, false, {Ext(59)}},
        DecodeCase{"SplitInNumber", {"\x1b[1", "5~x"}, false, {Ext(63), "x"}},
        DecodeCase{"SplitThreeWays", {"\x1b", "[", "21~"}, false, {Ext(68)}},
        // Sequences of no key, such as paste markers and reports, are dropped.
        DecodeCase{"PasteMarkersDropped", {"\x1b[200~ab\x1b[201~"}, false, {"a", "b"}},
        DecodeCase{"ReportDropped", {"\x1b[?1;2cz"}, false, {"z"}},
        // UTF-8 characters become code page 437 bytes.
        DecodeCase{"Utf8Letter", {"\xc3\xa9"}, false, {"\x82"}},
        DecodeCase{"Utf8Split", {"\xc3", "\xa9"}, false, {"\x82"}},
        DecodeCase{"Utf8BoxCharacter", {"\xe2\x94\x82"}, false, {"\xb3"}},
        DecodeCase{"Utf8WithoutPcGlyphDropped", {"\xe2\x82\xac!"}, false, {"!"}},
        // The pictures of the control bytes (note, house, smiley) are no keys.
        DecodeCase{
            "Utf8ControlPictureDropped", {"\xe2\x99\xaa\xe2\x8c\x82\xe2\x98\xba!"}, false, {"!"}},
        DecodeCase{"InvalidUtf8KeptAsBytes", {"\xff\xc3x"}, false, {"\xff", "\xc3", "x"}},
        DecodeCase{"CutUtf8AfterPause", {"\xc3"}, true, {"\xc3"}},
        DecodeCase{"LatinOneWithoutUtf8", {"\xe9"}, false, {"\xe9"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(KeyDecoder, PendingUntilSequenceCompletes) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[1");
  EXPECT_TRUE(decoder.Pending());
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed("1~");
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(decoder.Next(), Ext(59));
  EXPECT_EQ(decoder.Next(), "");
}

TEST(KeyDecoder, TerminalSequencesComeFirst) {
  KeyDecoder decoder;
  // A terminal whose description gives F9 an otherwise unknown form, and one
  // that reuses a built-in form for another key.
  decoder.AddSequence("\x1bOw", Ext(67));
  decoder.AddSequence("\x1b[A", Ext(59));
  decoder.Feed("\x1bOw\x1b[A");
  EXPECT_EQ(Drain(decoder), (Keys{Ext(67), Ext(59)}));
}

TEST(KeyDecoder, TerminalSequenceWaitsForItsWholeLength) {
  KeyDecoder decoder;
  decoder.AddSequence(
      "\x1b"
      "ab",
      Ext(60));
  decoder.Feed(
      "\x1b"
      "a");
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed("b");
  EXPECT_EQ(Drain(decoder), (Keys{Ext(60)}));
  // Cut short by a pause, the prefix is Alt-A as usual.
  decoder.Feed(
      "\x1b"
      "a");
  decoder.Flush();
  EXPECT_EQ(Drain(decoder), (Keys{Ext(30)}));
}

TEST(KeyDecoder, EndlessParametersDoNotHoldInput) {
  KeyDecoder decoder;
  decoder.Feed("\x1b[" + std::string(100, '1') + "k");
  EXPECT_FALSE(decoder.Pending());
  const Keys keys = Drain(decoder);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.front(), kEsc);
  EXPECT_EQ(keys.back(), "k");
}

// Every byte string decodes without holding more than a sequence's worth of
// bytes, and a pause always releases what is held.
TEST(KeyDecoder, ArbitraryBytesAlwaysDrain) {
  unsigned seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245u + 12345u;
    return static_cast<char>((seed >> 16) & 0xFF);
  };
  for (int round = 0; round < 2000; ++round) {
    KeyDecoder decoder(round % 2 == 0);
    std::string bytes;
    const int length = 1 + round % 40;
    for (int i = 0; i < length; ++i) {
      // Bias towards the bytes that start or continue sequences.
      const char b = next();
      bytes.push_back((b & 3) == 0 ? '\x1b' : (b & 7) == 1 ? '[' : b);
    }
    decoder.Feed(bytes);
    decoder.Flush();
    EXPECT_FALSE(decoder.Pending()) << "round " << round;
    for (const std::string& key : Drain(decoder)) {
      ASSERT_FALSE(key.empty());
      ASSERT_LE(key.size(), 2u);
      if (key.size() == 2) {
        ASSERT_EQ(key[0], '\0');
      }
    }
  }
}

}  // namespace
}  // namespace taviron::platform::linux_host
