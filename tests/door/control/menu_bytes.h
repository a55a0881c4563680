// The bytes a remote caller receives for one drawing of the main menu,
// shared by the menu's tests and the whole-session tests.
#pragma once

#include <string>

#include "tests/support/line_bytes.h"

namespace taviron::control::expected {

using fixtures::Esc;
inline std::string At(int row, int column, const std::string& text) {
  return fixtures::Goto(row, column) + text;
}

// What a remote caller receives for one drawing of the menu.
inline std::string MenuBytes() {
  const int rows[] = {6, 8, 10, 12, 14, 16, 18};
  const char* texts[] = {"Select files from available file areas (DL)",
                         "Start BiModem transfers             (UL/DL)",
                         "Yell to SysOp",
                         "Help",
                         "Statistics",
                         "Locate a File",
                         "Return to BBS"};
  std::string bytes = Esc("32;40;1m") + Esc("2J") + Esc("0m");
  const std::string title = std::string(30, ' ') + "Taviron Menu Program" + std::string(30, ' ');
  bytes += Esc("30;46m") + At(1, 1, title);
  bytes += Esc("32;40;1m") + At(3, 29, "SELECT THINGS TO DO:");
  bytes += Esc("32;40m");
  for (int row : rows) bytes += At(row, 10, "< >");
  bytes += Esc("33;40;1m");
  for (int i = 0; i < 7; ++i) bytes += At(rows[i], 11, std::to_string(i + 1));
  bytes += Esc("31;40;1m");
  for (int i = 0; i < 7; ++i) bytes += At(rows[i], 14, texts[i]);
  return bytes;
}

}  // namespace taviron::control::expected
