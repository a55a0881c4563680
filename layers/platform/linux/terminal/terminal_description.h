// What the sysop's terminal is known to offer, as the curses console uses it:
// the PC's colours as curses colours and pairs, the terminal's key sequences
// as PC keys, and whether a capability is there. Internal to the console on
// the terminal (terminal.cpp, curses_console.cpp).
#pragma once

#include <array>
#include <string>

namespace taviron::platform::linux_host {

// PC colour numbers have blue in bit 0 and red in bit 2; curses has them the
// other way round.
short CursesColour(int pc, bool sixteen);

// Colour pairs are numbered from light grey on black. Where the terminal has
// pairs to spare they start at 1; with only 64 pairs light grey on black takes
// pair 0, the terminal's default colours, which are those on such terminals.
short PairFor(int foreground, int background, int base);

// A key the terminal describes: the name of its capability and the PC key it
// stands for.
struct TerminalKey {
  const char* capability;
  std::string key;
};

std::array<TerminalKey, 22> TerminalKeys();

// Whether a string capability read from the terminal description is there.
bool IsCapability(const char* value);

// Whether curses will take the terminal: its description can be read and it
// can place the cursor. Cheaper than starting curses, which the door defers.
bool CursesCanStart();

}  // namespace taviron::platform::linux_host
