// The caller's-terminal translation that makes clearing the screen home the
// cursor, fed in pieces as reads from a line arrive.
#include "programs/taviron-caller/ansi_bbs.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taviron::caller {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> chunks;
  std::string shown;  // everything given to the terminal, all chunks joined
};

TEST(AnsiBbsTranslation, ClearingTheScreenAlsoHomesTheCursor) {
  const std::vector<Case> cases = {
      {"whole", {"a\x1b[2Jb"}, "a\x1b[2J\x1b[Hb"},
      {"cut after Esc", {"a\x1b", "[2Jb"}, "a\x1b[2J\x1b[Hb"},
      {"cut before J", {"\x1b[2", "J"}, "\x1b[2J\x1b[H"},
      {"two in a row", {"\x1b[2J\x1b[2J"}, "\x1b[2J\x1b[H\x1b[2J\x1b[H"},
      {"other sequences pass", {"\x1b[2;5H\x1b[2K\x1b[0m"}, "\x1b[2;5H\x1b[2K\x1b[0m"},
      {"a cut other sequence", {"\x1b[", "1Dx"}, "\x1b[1Dx"},
  };
  for (const Case& c : cases) {
    AnsiBbsTranslation translation;
    std::string shown;
    for (const std::string& chunk : c.chunks) shown += translation.Translate(chunk);
    EXPECT_EQ(shown, c.shown) << c.name;
  }
}

TEST(AnsiBbsTranslation, HoldsBackOnlyWhatCanStillBecomeAClear) {
  AnsiBbsTranslation translation;
  EXPECT_EQ(translation.Translate("abc\x1b["), "abc");
  EXPECT_EQ(translation.Translate("33m"), "\x1b[33m");
  EXPECT_EQ(translation.Translate("xyz"), "xyz");
}

}  // namespace
}  // namespace taviron::caller
