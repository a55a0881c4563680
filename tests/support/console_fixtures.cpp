// The console layer of the session fixtures.
#include "tests/support/console_fixtures.h"

#include "door/dual_console/status_line.h"

namespace taviron::fixtures {

void ConsoleFixture::StartClock() {
  dual_console::CheckClock(s);
  // CheckClock may leave this set on its first run; cleared, it can only report a minute that
  // changes later.
  s.clock.minuteChanged = false;
}

std::string ConsoleFixture::Colours(int row, int column, int length) const {
  std::string codes;
  // The string has one letter per cell, so its index 0 is `column` itself and its last letter is
  // column + length - 1.
  for (int c = column; c < column + length; ++c) {
    const platform::Cell& cell = m.screen.At(row, c);
    codes += ColourCode(cell.foreground, cell.background);
  }
  return codes;
}

char ColourCode(int foreground, int background) {
  struct Pair {
    int foreground, background;
    char code;
  };
  constexpr Pair kPairs[] = {{0, 7, 'k'}, {4, 7, 'r'}, {9, 1, 'b'}, {6, 0, 'y'}, {7, 0, 'w'}};
  // The pair is looked up as foreground, then background: 0 on 7 gives 'k', but 7 on 0 gives 'w'.
  for (const Pair& pair : kPairs) {
    if (pair.foreground == foreground && pair.background == background) return pair.code;
  }
  return '?';
}

}  // namespace taviron::fixtures
