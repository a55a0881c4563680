// The code page 437 glyph table: known glyphs and a clean round trip.
#include "layers/platform/linux/terminal/cp437.h"

#include <gtest/gtest.h>

namespace taviron::platform::linux_host {
namespace {

TEST(Cp437, KnownGlyphs) {
  struct Glyph {
    int byte;
    char32_t codePoint;
  };
  for (const Glyph g :
       {Glyph{0, U' '},   Glyph{1, U'☺'},   Glyph{2, U'☻'},   Glyph{7, U'•'},
        Glyph{13, U'♪'},  Glyph{27, U'←'},  Glyph{31, U'▼'},  Glyph{65, U'A'},
        Glyph{127, U'⌂'}, Glyph{130, U'é'}, Glyph{176, U'░'}, Glyph{179, U'│'},
        Glyph{191, U'┐'}, Glyph{192, U'└'}, Glyph{196, U'─'}, Glyph{201, U'╔'},
        Glyph{205, U'═'}, Glyph{217, U'┘'}, Glyph{218, U'┌'}, Glyph{219, U'█'},
        Glyph{225, U'ß'}, Glyph{227, U'π'}, Glyph{254, U'■'}, Glyph{255, U'\u00A0'}}) {
    // The byte is held as an int so that a failure prints its number and not a raw character.
    EXPECT_EQ(Cp437ToUnicode(static_cast<std::uint8_t>(g.byte)), g.codePoint) << g.byte;
  }
}

TEST(Cp437, EveryByteHasItsOwnGlyph) {
  // Starts at 1 because byte 0 is drawn as a space, just as byte 32 is, and the way back can give
  // only one of them. The round trip also proves that no two of the other bytes share a glyph.
  for (int byte = 1; byte < 256; ++byte) {
    const char32_t glyph = Cp437ToUnicode(static_cast<std::uint8_t>(byte));
    EXPECT_EQ(UnicodeToCp437(glyph), byte) << byte;
  }
}

TEST(Cp437, Utf8Forms) {
  EXPECT_EQ(Cp437ToUtf8('A'), "A");
  EXPECT_EQ(Cp437ToUtf8(130), "\xc3\xa9");      // é
  EXPECT_EQ(Cp437ToUtf8(179), "\xe2\x94\x82");  // │
  EXPECT_EQ(Cp437ToUtf8(1), "\xe2\x98\xba");    // ☺
  // Byte 0 must come out as a real space, not as a NUL in the text.
  EXPECT_EQ(Cp437ToUtf8(0), " ");
}

TEST(Cp437, CharactersOutsideThePage) {
  EXPECT_FALSE(UnicodeToCp437(U'€').has_value());
  EXPECT_FALSE(UnicodeToCp437(U'ł').has_value());
  // Byte 13 is drawn as a note, yet the carriage return itself also maps back to 13.
  EXPECT_EQ(UnicodeToCp437(U'\r'), 13);
}

}  // namespace
}  // namespace taviron::platform::linux_host
