// The shared trim: which bytes count as blank, each end on its own, and texts
// that are all blank.
#include "layers/platform/trim.h"

#include <gtest/gtest.h>

#include <string_view>

namespace taviron::platform {
namespace {

struct TrimCase {
  std::string_view text;
  std::string_view blanks;
  std::string_view start;  // TrimStart
  std::string_view end;    // TrimEnd
  std::string_view both;   // Trim
};

TEST(Trim, CutsOnlyTheNamedBlanksFromTheNamedEnds) {
  using namespace std::string_view_literals;
  const TrimCase cases[] = {
      {"  C:\\FILES  ", " ", "C:\\FILES  ", "  C:\\FILES", "C:\\FILES"},
      {"   ", " ", "", "", ""},
      {"", " ", "", "", ""},
      {"A B", " ", "A B", "A B", "A B"},              // blanks inside stay
      {"\t7 \t", " ", "\t7 \t", "\t7 \t", "\t7 \t"},  // a tab is no space
      {"\t7 \t", " \t", "7 \t", "\t7", "7"},
      {" NAME \r\r", " \r", "NAME \r\r", " NAME", "NAME"},
      {"\0 row \0"sv, " \0"sv, "row \0"sv, "\0 row"sv, "row"},
  };
  for (const TrimCase& c : cases) {
    EXPECT_EQ(TrimStart(c.text, c.blanks), c.start) << c.text;
    EXPECT_EQ(TrimEnd(c.text, c.blanks), c.end) << c.text;
    EXPECT_EQ(Trim(c.text, c.blanks), c.both) << c.text;
  }
  EXPECT_EQ(Trim("  x  "), "x");  // a space unless told otherwise
}

}  // namespace
}  // namespace taviron::platform
