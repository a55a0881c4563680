// Spotting the start of a ZMODEM session in what the door sends, fed in
// pieces as reads from a line arrive.
#include "programs/taviron-caller/zmodem_watch.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taviron::caller {
namespace {

struct Case {
  const char* name;
  std::vector<std::string> chunks;
  std::string shown;  // what went to the screen, all chunks joined
  ZmodemHeader header;
};

TEST(ZmodemWatch, ShowsWhatComesBeforeAHeaderAndDropsTheRest) {
  const std::vector<Case> cases = {
      {"text only", {"Select area"}, "Select area", ZmodemHeader::None},
      {"sender",
       {"go\r\n**\x18"
        "B00000000000000\r\n"},
       "go\r\n",
       ZmodemHeader::SenderStart},
      {"receiver",
       {"up**\x18"
        "B0100000023be50\r\n"},
       "up",
       ZmodemHeader::ReceiverReady},
      {"cut header", {"go**\x18", "B00rest"}, "go", ZmodemHeader::SenderStart},
      {"cut after B0",
       {"**\x18"
        "B0",
        "1"},
       "",
       ZmodemHeader::ReceiverReady},
      {"a false start is shown", {"5**", "x"}, "5**x", ZmodemHeader::None},
      {"other hex header",
       {"**\x18"
        "B08"},
       "**\x18"
       "B08",
       ZmodemHeader::None},
  };
  for (const Case& c : cases) {
    ZmodemWatch watch;
    std::string shown;
    ZmodemHeader header = ZmodemHeader::None;
    for (const std::string& chunk : c.chunks) {
      const ZmodemWatch::Seen seen = watch.Take(chunk);
      shown += seen.shown;
      if (seen.header != ZmodemHeader::None) header = seen.header;
    }
    EXPECT_EQ(shown, c.shown) << c.name;
    EXPECT_EQ(header, c.header) << c.name;
  }
}

TEST(ZmodemWatch, StartsAfreshAfterAHeader) {
  ZmodemWatch watch;
  EXPECT_EQ(watch
                .Take("a**\x18"
                      "B00tail**")
                .header,
            ZmodemHeader::SenderStart);
  // The bytes after the header, a possible start of another one included,
  // were dropped with it.
  const ZmodemWatch::Seen next = watch.Take("menu");
  EXPECT_EQ(next.shown, "menu");
  EXPECT_EQ(next.header, ZmodemHeader::None);
}

TEST(ZmodemWatch, HandsOutWhatItHoldsWhenAsked) {
  // An echoed "*" may begin a header; once the line is quiet it is text.
  ZmodemWatch watch;
  EXPECT_EQ(watch.Take("pattern *").shown, "pattern ");
  EXPECT_TRUE(watch.Holding());
  EXPECT_EQ(watch.Release(), "*");
  EXPECT_FALSE(watch.Holding());
  EXPECT_EQ(watch.Take(".zip").shown, ".zip");
  // A header still found after a release.
  EXPECT_EQ(watch
                .Take("**\x18"
                      "B01")
                .header,
            ZmodemHeader::ReceiverReady);
}

}  // namespace
}  // namespace taviron::caller
