// 8.3 pattern matching: case, stars in either part, extensions, host names.
#include <gtest/gtest.h>

#include <string>

#include "layers/platform/dir_search.h"

namespace taviron::platform {
namespace {

struct MatchCase {
  const char* pattern;
  const char* name;
  bool matches;
};

class Matcher : public ::testing::TestWithParam<MatchCase> {};

TEST_P(Matcher, DecidesLikeDos) {
  const MatchCase& c = GetParam();
  EXPECT_EQ(Matches83(c.pattern, c.name), c.matches)
      << "pattern \"" << c.pattern << "\" name \"" << c.name << "\"";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, Matcher,
    ::testing::Values(
        // Exact names, letter case ignored both ways.
        MatchCase{"readme.txt", "README.TXT", true}, MatchCase{"README.TXT", "readme.txt", true},
        MatchCase{"readme.txt", "ReadMe.Txt", true}, MatchCase{"readme.txt", "readme.doc", false},
        MatchCase{"readme.txt", "readme.txt2", false},
        MatchCase{"readme.txt", "xreadme.txt", false},
        // A star stays within its part.
        MatchCase{"*.zip", "A.ZIP", true}, MatchCase{"*.zip", "C.TXT", false},
        MatchCase{"*.zip", "ZIP", false}, MatchCase{"a*.zip", "ARCHIVE.ZIP", true},
        MatchCase{"a*.zip", "BACKUP.ZIP", false}, MatchCase{"*e.txt", "README.TXT", true},
        MatchCase{"r*m*.txt", "README.TXT", true}, MatchCase{"r*x.txt", "README.TXT", false},
        MatchCase{"readme.*", "README.TXT", true}, MatchCase{"readme.t*", "README.TXT", true},
        MatchCase{"readme.*t", "README.TXT", true}, MatchCase{"readme.d*", "README.TXT", false},
        MatchCase{"*.*", "README.TXT", true}, MatchCase{"a*", "ABC.TXT", false},
        // Names without an extension.
        MatchCase{"*.*", "README", true}, MatchCase{"a*.*", "ABC", true},
        MatchCase{"*", "README", true}, MatchCase{"*", "README.TXT", false},
        MatchCase{"readme", "README", true}, MatchCase{"readme", "README.TXT", false},
        MatchCase{"readme.", "README", true}, MatchCase{"*.txt", "README", false},
        // Only "*" is a wildcard.
        MatchCase{"read?e.txt", "README.TXT", false}, MatchCase{"read?e.txt", "READ?E.TXT", true},
        // Host names beyond 8.3: the extension is what follows the last dot.
        MatchCase{"*.gz", "archive.tar.gz", true}, MatchCase{"*.tar", "archive.tar.gz", false},
        MatchCase{"archive.tar.*", "archive.tar.gz", true},
        MatchCase{"longfilename*.*", "LongFileNameHere.jpeg", true},
        // Hidden host files, empty names and names with control bytes never
        // match; bytes above 127 are the code page's letters.
        MatchCase{"*.*", ".profile", false}, MatchCase{"*", ".hidden", false},
        MatchCase{"*.*", "", false}, MatchCase{"*", "", false},
        MatchCase{"*.*", "ESC\x1b[2J.TXT", false}, MatchCase{"*.txt", "A\rB.TXT", false},
        MatchCase{"*.*", "DEL\x7f.TXT", false}, MatchCase{"*.txt", "\x81\x82.TXT", true}));

}  // namespace
}  // namespace taviron::platform
