// The listing's readers of TAVIRON.CFG and EXITINFO.BBS: comments, line
// ends, the trailing backslash, and records too short or with a bad length.
#include "programs/taviron-console/door_caller.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taviron::console_client {
namespace {

using namespace std::string_literals;

TEST(DoorCaller, SystemDirIsTheThirdValue) {
  struct Case {
    const char* what;
    std::string config;
    std::optional<std::string> systemDir;
  };
  const std::vector<Case> cases = {
      {"plain", "Sample BBS\r\nx\r\nC:\\BBS\\\r\nC:\\WORK\r\n", "C:\\BBS"},
      {"comments anywhere", ";a\r\nname\r\n;b\r\n;c\r\nx\r\n;d\r\nC:\\SYS\r\n", "C:\\SYS"},
      {"an empty value counts", "\r\n\r\nD:\\\\\r\n", "D:\\"},
      {"a blank before ; is a value", "a\r\n ;b\r\nC:\\X\r\n", "C:\\X"},
      {"lines ending in LF alone", "a\nb\nC:\\LF\n", "C:\\LF"},
      {"the last line without an end", "a\r\nb\r\nC:\\END", "C:\\END"},
      {"too few values", "a\r\n;b\r\nc\r\n;d\r\n", std::nullopt},
      {"nothing", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(SystemDirOf(c.config), c.systemDir);
  }
}

TEST(DoorCaller, CallerNameFromTheRecord) {
  std::string record(453, '\0');
  record[241] = 13;
  record.replace(242, 13, "Martin Eklund");
  record.replace(255, 4, "junk");  // past the length: not the name
  EXPECT_EQ(CallerNameOf(record), "Martin Eklund");

  record[241] = 2;
  record[242] = static_cast<char>(0x8E);  // code page 437 A with diaeresis
  record[243] = 'x';
  EXPECT_EQ(CallerNameOf(record), "\u00c4x");

  record[241] = 36;
  EXPECT_EQ(CallerNameOf(record), std::nullopt);
  record[241] = 0;
  EXPECT_EQ(CallerNameOf(record), "");
  EXPECT_EQ(CallerNameOf(record.substr(0, 276)), std::nullopt);  // field cut short
  EXPECT_TRUE(CallerNameOf(record.substr(0, 277)).has_value());
}

}  // namespace
}  // namespace taviron::console_client
