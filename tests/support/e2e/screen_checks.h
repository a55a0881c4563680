// Checks on emulated screens with messages that show the whole screen.
#pragma once

#include <gtest/gtest.h>

#include <string_view>

#include "tests/support/e2e/vterm_screen.h"

namespace taviron::e2e {

inline int CharacterCount(std::string_view utf8) {
  int count = 0;
  for (unsigned char byte : utf8) count += (byte & 0xC0) != 0x80;
  return count;
}

// `text` stands at `row`, `column`, every character of it in `foreground`
// on `background` (PC colours).
inline ::testing::AssertionResult ShowsAt(const VtermScreen& screen, int row, int column,
                                          std::string_view text, int foreground, int background) {
  const int count = CharacterCount(text);
  const std::string shown = screen.Text(row, column, count);
  if (shown != text) {
    return ::testing::AssertionFailure() << "row " << row << " column " << column << " shows \""
                                         << shown << "\", not \"" << text << "\"\n"
                                         << screen.Dump();
  }
  for (int at = column; at < column + count; ++at) {
    const ShownCell cell = screen.At(row, at);
    if (cell.foreground != foreground || cell.background != background) {
      return ::testing::AssertionFailure()
             << "\"" << text << "\" at row " << row << " column " << at << " is in colour "
             << cell.foreground << " on " << cell.background << ", not " << foreground << " on "
             << background;
    }
  }
  return ::testing::AssertionSuccess();
}

}  // namespace taviron::e2e
