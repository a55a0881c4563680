// The sysop's text pieces: strict UTF-8, one code point at a time, and the
// flag lists A1..D8 read and written back.
#include <gtest/gtest.h>

#include <string>

#include "layers/sysop_text/flag_list.h"
#include "layers/sysop_text/utf8.h"

namespace taviron::sysop_text {
namespace {

TEST(SysopText, EachWellFormedSequenceIsOneCodePointAndMovesPastIt) {
  const struct {
    std::string text;
    char32_t code;
  } cases[] = {{"A", U'A'},
               {"\xC2\xA7", U'\u00A7'},
               {"\xE2\x96\x91", U'\u2591'},
               {"\xF0\x9F\x98\x80", U'\U0001F600'},
               {"\xF4\x8F\xBF\xBF", U'\U0010FFFF'},
               {"\xDF\xBF", U'\u07FF'},
               {"\xEF\xBF\xBF", U'\uFFFF'}};
  for (const auto& c : cases) {
    const std::string text = c.text + "z";
    std::size_t at = 0;
    EXPECT_EQ(NextCodePoint(text, at), c.code) << c.text;
    EXPECT_EQ(at, c.text.size()) << c.text;
  }
}

TEST(SysopText, MalformedSequencesAreRefusedWithoutMoving) {
  const char* cases[] = {
      "\x80",              // a continuation byte first
      "\xC0\xAF",          // overlong "/"
      "\xC1\xBF",          // overlong
      "\xE0\x80\xAF",      // overlong in three bytes
      "\xF0\x80\x80\xAF",  // overlong in four bytes
      "\xED\xA0\x80",      // a surrogate
      "\xF4\x90\x80\x80",  // above U+10FFFF
      "\xF5\x80\x80\x80",  // no such lead byte
      "\xE2\x96",          // cut short at the end of the text
      "\xE2\x41\x91",      // a plain byte where a continuation belongs
      "\xFF",
  };
  for (const std::string text : cases) {
    std::size_t at = 0;
    EXPECT_FALSE(NextCodePoint(text, at)) << testing::PrintToString(text);
    EXPECT_EQ(at, 0U);
  }
}

TEST(SysopText, FlagListsReadAndWriteBackInSetAndFlagOrder) {
  const struct {
    const char* text;
    FlagBytes flags;
    const char* written;
  } cases[] = {{"-", {0, 0, 0, 0}, "-"},
               {"A1", {1, 0, 0, 0}, "A1"},
               {"d8,a1,B2", {1, 2, 0, 128}, "A1,B2,D8"},
               {"C3,C1", {0, 0, 5, 0}, "C1,C3"}};
  for (const auto& c : cases) {
    std::string error;
    const auto flags = ReadFlagList(c.text, error);
    ASSERT_TRUE(flags) << c.text << ": " << error;
    EXPECT_EQ(*flags, c.flags) << c.text;
    EXPECT_EQ(FlagListText(*flags), c.written) << c.text;
  }
  EXPECT_EQ(FlagListText({255, 255, 255, 255}).size(), 32U * 3 - 1);
}

TEST(SysopText, AnythingButFlagsIsRefusedNamingTheFlag) {
  const struct {
    const char* text;
    const char* reason;
  } cases[] = {{"", "the flag \"\" is not one of A1 to D8"},
               {"E1", "the flag \"E1\" is not one of A1 to D8"},
               {"A9", "\"A9\""},
               {"A0", "\"A0\""},
               {"A1,", "the flag \"\""},
               {"A12", "\"A12\""},
               {"A1 ,B2", "\"A1 \""},
               {"--", "\"--\""},
               {"B3,b3", "the flag b3 is given twice"}};
  for (const auto& c : cases) {
    std::string error;
    EXPECT_FALSE(ReadFlagList(c.text, error)) << c.text;
    EXPECT_NE(error.find(c.reason), std::string::npos) << c.text << ": " << error;
  }
}

}  // namespace
}  // namespace taviron::sysop_text
