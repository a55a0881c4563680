// The caller's replies on their way to lrzsz: a hex header that a host
// delivered twice goes on once; anything else, and a header repeated after
// the program said something or after other bytes, goes on as it came.
#include "programs/bimodem/repeated_replies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taviron::bimodem {
namespace {

using namespace std::string_literals;

// rz's ZRINIT (with the XON lrzsz sends after it) and its ZFIN (without).
const std::string kZrinit =
    "**\x18"
    "B0100000023be50\r\x8a\x11"s;
const std::string kZfin =
    "**\x18"
    "B0800000000022d\r\x8a"s;
const std::string kZrpos =
    "**\x18"
    "B0900100000b7d8\r\x8a\x11"s;

// A step of a case: bytes from the caller, or the program speaking.
struct Step {
  std::string fromCaller;  // empty: the program said something
  std::string passed;      // what goes on to the program
};

struct RepeatCase {
  const char* name;
  std::vector<Step> steps;
};

TEST(RepeatedReplies, AHeaderDeliveredTwiceGoesOnOnce) {
  const std::vector<RepeatCase> cases = {
      {"twice in one read", {{kZrinit + kZrinit, kZrinit}}},
      {"twice in one read, no XON", {{kZfin + kZfin, kZfin}}},
      {"the copy in the next read", {{kZrinit, kZrinit}, {kZrinit, ""}}},
      {"the copy without its XON", {{kZrinit + kZrinit.substr(0, 20), kZrinit}}},
      {"three copies", {{kZfin + kZfin + kZfin, kZfin}}},
      {"two headers, each twice", {{kZrinit + kZrinit + kZfin + kZfin, kZrinit + kZfin}}},
      {"the program answered between", {{kZrinit, kZrinit}, {"", ""}, {kZrinit, kZrinit}}},
      {"other bytes between", {{kZfin + "O" + kZfin, kZfin + "O" + kZfin}}},
      {"different positions", {{kZrpos + kZrinit + kZrpos, kZrpos + kZrinit + kZrpos}}},
      {"a header cut by the read",
       {{kZfin.substr(0, 9), kZfin.substr(0, 9)},
        {kZfin.substr(9), kZfin.substr(9)},
        {kZfin, kZfin}}},
      {"stars that lead nowhere", {{"***x**\x18"s + "B01\r\n", "***x**\x18"s + "B01\r\n"}}},
      {"upper-case digits are no lrzsz header",
       {{"**\x18"s + "B0100000023BE50\r\n" + "**\x18" + "B0100000023BE50\r\n",
         "**\x18"s + "B0100000023BE50\r\n" + "**\x18" + "B0100000023BE50\r\n"}}},
      {"a stray star before the copy", {{kZfin + "*" + kZfin, kZfin + "*" + kZfin}}},
  };
  for (const RepeatCase& c : cases) {
    SCOPED_TRACE(c.name);
    RepeatedReplies replies;
    for (const Step& step : c.steps) {
      if (step.fromCaller.empty()) {
        replies.ProgramSpoke();
      } else {
        EXPECT_EQ(replies.Pass(step.fromCaller), step.passed);
      }
    }
  }
}

}  // namespace
}  // namespace taviron::bimodem
