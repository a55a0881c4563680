// What the sysop's terminal is told when it is smaller than the PC's 80x25
// screen or has no colours, and on which of its rows.
#pragma once

#include <string>

namespace taviron::platform::linux_host {

// The words for a terminal of `columns` x `rows`, empty when it serves.
std::string TerminalNotice(int rows, int columns, bool colours);

// The terminal row (from 0) that the notice takes, -1 for none: below the
// screen when the terminal has a row to spare, over its last rows when it is
// too small (they are lost anyway), over the status row of a colourless
// 80x25 terminal only until the sysop's first key.
int TerminalNoticeRow(int rows, int columns, bool colours, bool keyTyped);

}  // namespace taviron::platform::linux_host
