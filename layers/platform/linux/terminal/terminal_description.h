// What the sysop's terminal is known to offer, as the console on it uses it:
// the terminal's key sequences as PC keys, whether a capability is there, and
// whether the console can draw on the terminal at all. Internal to the
// console on the terminal (terminal.cpp, terminal_strings.cpp).
#pragma once

#include <array>
#include <string>

namespace taviron::platform::linux_host {

// A key the terminal describes: the name of its capability and the PC key it
// stands for.
struct TerminalKey {
  const char* capability;
  std::string key;
};

std::array<TerminalKey, 22> TerminalKeys();

// Whether a string capability read from the terminal description is there.
bool IsCapability(const char* value);

// Whether the console can draw on the terminal: its description can be read
// and it can place the cursor. Cheaper than starting the console, which the
// door defers.
bool TerminalCanBeDrawn();

}  // namespace taviron::platform::linux_host
