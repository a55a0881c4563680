// The byte transforms between the door and a caller's terminal: which
// terminals get which profile, ESC "[2J" followed by ESC "[H" however the
// door's bytes are cut, code page 437 as UTF-8 and back, and the keys
// (DEL as BS, Enter's LF or NUL dropped, UTF-8 keys as code page 437).
#include "layers/telnet/terminal_bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taviron::telnet {
namespace {

using namespace std::string_literals;

TEST(TerminalProfiles, ByTheNameTheTerminalGives) {
  struct Case {
    const char* name;
    bool homeAfterClear;
    Charset charset;
  };
  const Case cases[] = {
      {"", false, Charset::Cp437},  // no answer: the bytes as they are
      {"ansi", false, Charset::Cp437},
      {"ANSI-BBS", false, Charset::Cp437},
      {"pcansi", false, Charset::Cp437},
      {"SyncTERM", false, Charset::Cp437},
      {"syncterm-256color", false, Charset::Cp437},
      {"NetRunner", false, Charset::Cp437},
      {"MagiTerm", false, Charset::Cp437},
      {"xterm", true, Charset::Cp437},
      {"XTERM-256COLOR", true, Charset::Cp437},
      {"vt100", true, Charset::Cp437},
      {"linux", true, Charset::Cp437},
      {"ansi-utf8", true, Charset::Utf8},  // not the BBS kind: ANSI with UTF-8
      {"xterm-utf-8", true, Charset::Utf8},
      {"ansiterm", true, Charset::Cp437},  // only the exact BBS names count
  };
  for (const Case& c : cases) {
    const TerminalProfile profile = ProfileForTerminalType(c.name);
    EXPECT_EQ(profile.homeAfterClear, c.homeAfterClear) << c.name;
    EXPECT_EQ(profile.charset, c.charset) << c.name;
  }
}

// Feeds `pieces` through one ScreenBytes with `profile`.
std::string Screen(const TerminalProfile& profile, const std::vector<std::string>& pieces) {
  ScreenBytes screen;
  screen.SetProfile(profile);
  std::string out;
  for (const std::string& piece : pieces) screen.Convert(piece, out);
  return out;
}

TEST(ScreenBytesForTheTerminal, ClearIsFollowedByHomeHoweverTheBytesAreCut) {
  const std::string door = "a\x1b[2Jb\x1b[1;1H\x1b\x1b[2J\x1b[2K\x1b[2J"s;
  const std::string homed = "a\x1b[2J\x1b[Hb\x1b[1;1H\x1b\x1b[2J\x1b[H\x1b[2K\x1b[2J\x1b[H"s;
  const TerminalProfile xterm{.homeAfterClear = true};
  EXPECT_EQ(Screen(xterm, {door}), homed);
  for (std::size_t at = 1; at < door.size(); ++at) {
    EXPECT_EQ(Screen(xterm, {door.substr(0, at), door.substr(at)}), homed) << "cut at " << at;
  }
  std::vector<std::string> single;
  for (char byte : door) single.emplace_back(1, byte);
  EXPECT_EQ(Screen(xterm, single), homed);
  // An ANSI-BBS terminal homes by itself: nothing is added.
  EXPECT_EQ(Screen({}, {door}), door);
}

TEST(ScreenBytesForTheTerminal, CodePage437BecomesUtf8ForAUtf8Terminal) {
  struct Case {
    std::string door;
    std::string shown;
  };
  const Case cases[] = {
      {"\xC4\xCD\xDB\xB0", "\u2500\u2550\u2588\u2591"},  // lines, block, shade
      {"\x80\x81\xE1", "\u00C7\u00FC\u00DF"},            // letters
      {"\xFE\xFF", "\u25A0\u00A0"},
      {"plain\r\n\x1b[1;37m", "plain\r\n\x1b[1;37m"},  // below 128 as it is
  };
  const TerminalProfile utf8{.homeAfterClear = true, .charset = Charset::Utf8};
  for (const Case& c : cases) EXPECT_EQ(Screen(utf8, {c.door}), c.shown) << c.shown;
  // Untouched for a code page 437 terminal.
  EXPECT_EQ(Screen({.homeAfterClear = true}, {"\xC4\xDB"}), "\xC4\xDB");
}

// Feeds `pieces` through one KeyBytes for `charset`.
std::string Keys(Charset charset, const std::vector<std::string>& pieces) {
  KeyBytes keys;
  keys.SetCharset(charset);
  std::string out;
  for (const std::string& piece : pieces) keys.Convert(piece, out);
  return out;
}

TEST(KeyBytesForTheDoor, DelIsBackspaceAndEntersSecondByteGoes) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string toDoor;
  };
  const std::vector<Case> cases = {
      {"DEL is BS", {"ab\x7f"}, "ab\b"},
      {"BS stays", {"\b"}, "\b"},
      {"CR LF is CR", {"x\r\ny"}, "x\ry"},
      {"CR NUL is CR", {"x\r\0y"s}, "x\ry"},
      {"cut after the CR", {"x\r", "\ny"}, "x\ry"},
      {"only the byte right after CR", {"\r\n\n\r\r\0"s}, "\r\n\r\r"},
      {"lone LF and NUL stay", {"\n\0a"s}, "\n\0a"s},
      {"upper half of a code page 437 terminal stays", {"\xC4\x81"}, "\xC4\x81"},
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(Charset::Cp437, c.pieces), c.toDoor) << c.name;
}

TEST(KeyBytesForTheDoor, Utf8KeysBecomeCodePage437) {
  struct Case {
    const char* name;
    std::vector<std::string> pieces;
    std::string toDoor;
  };
  const std::vector<Case> cases = {
      {"letters",
       {"\u00FC\u00C7a"},
       "\x81\x80"
       "a"},
      {"a character cut across reads", {"\xE2\x94", "\x80", "\xC3", "\xBC"}, "\xC4\x81"},
      {"no such glyph in the code page", {"x\u20AC\U0001F600y"}, "xy"},
      {"a broken character is dropped, the next one kept", {"\xE2\x94z\xC3\xBC"}, "z\x81"},
      {"bytes that start nothing are dropped", {"\x80\xBF\xC0\xF8q"}, "q"},
      {"DEL and Enter as for any terminal", {"\x7f\r\n"}, "\b\r"},
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(Charset::Utf8, c.pieces), c.toDoor) << c.name;
}

// Every byte of the upper half shown to a UTF-8 terminal comes back as
// itself when the terminal types its glyph (box lines typed back, say).
TEST(KeyBytesForTheDoor, EveryUpperHalfGlyphTypedBackIsItsByte) {
  std::string shown;
  std::string bytes;
  for (int byte = 128; byte < 256; ++byte) {
    bytes.push_back(static_cast<char>(byte));
    shown += Cp437AsUtf8(static_cast<std::uint8_t>(byte));
  }
  EXPECT_EQ(Keys(Charset::Utf8, {shown}), bytes);
}

}  // namespace
}  // namespace taviron::telnet
