// The notice for a terminal that is too small or colourless, and its row.
#include "layers/platform/linux/terminal/terminal_notice.h"

#include <gtest/gtest.h>

#include <string>

namespace taviron::platform::linux_host {
namespace {

TEST(TerminalNotice, SaysWhatTheTerminalLacksAndWhere) {
  struct Case {
    int rows, columns;
    bool colours, keyTyped;
    std::string notice;
    int row;
  };
  const std::string needs = "TAVIRON needs an 80x25 colour terminal; this one ";
  const Case cases[] = {
      {25, 80, true, false, "", -1},
      {50, 132, true, false, "", -1},
      {24, 80, true, false, needs + "is 80x24", 23},
      {24, 80, true, true, needs + "is 80x24", 23},  // the rows are lost anyway
      {30, 79, true, false, needs + "is 79x30", 29},
      {25, 80, false, false, needs + "has no colours", 24},
      {25, 80, false, true, needs + "has no colours", -1},  // the status row returns
      {26, 80, false, true, needs + "has no colours", 25},  // a row to spare
      {10, 40, false, false, needs + "is 40x10 without colours", 9},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + "x" + std::to_string(c.rows));
    EXPECT_EQ(TerminalNotice(c.rows, c.columns, c.colours), c.notice);
    EXPECT_EQ(TerminalNoticeRow(c.rows, c.columns, c.colours, c.keyTyped), c.row);
  }
}

}  // namespace
}  // namespace taviron::platform::linux_host
