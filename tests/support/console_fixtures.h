// The session fixtures of the dual-console tests, with readers for what the
// two sides show: the line's bytes and the local cells and colours.
#pragma once

#include <string>

#include "tests/support/session_fixtures.h"

namespace taviron::fixtures {

struct ConsoleFixture : SessionFixture {
  // The clock stands at 12:00:00 and the caller has an hour, so an unplanned
  // first clock check neither warns nor ends the session.
  explicit ConsoleFixture(bool remote = true) : SessionFixture(remote) {}

  // Puts the session clock in step with the fake clock (the first check done).
  void StartClock();
  // One letter per cell of a local row, naming its colour pair (see ColourCode).
  std::string Colours(int row, int column, int length) const;
};

// The letter for a colour pair in Colours(): 'k' black on grey, 'r' red on
// grey, 'b' light blue on blue, 'y' brown on black, 'w' grey on black (the
// screen's start), '?' any other pair.
char ColourCode(int foreground, int background);

}  // namespace taviron::fixtures
