// What the sysop's terminal offers, as plain strings and numbers: the escape
// sequences the console paints with, read once from the terminal's terminfo
// description (LoadTerminalStrings), or written out by hand for a terminal
// known in advance. No window of the screen is kept here: the door's own
// screen model is what the console paints from.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace taviron::platform::linux_host {

struct TerminalStrings {
  // Escape sequences, padding removed; empty where the terminal has none.
  std::string resetAttributes;  // sgr0
  std::string bold;
  std::string blink;
  std::string reverse;
  std::string defaultColours;  // op: the terminal's own colours back
  std::string clearScreen;
  std::string clearToLineEnd;  // el
  std::string hideCursor;
  std::string normalCursor;
  std::string visibleCursor;      // cvvis, the block cursor
  std::string wrapOff;            // rmam
  std::string wrapOn;             // smam
  std::string keypadOff;          // rmkx: cursor keys in their normal mode
  std::string metaOff;            // rmm: Alt comes as Esc and the key
  bool autoMargins = false;       // am: the last column wraps
  bool wrapsLate = false;         // xenl: only the next character wraps
  bool erasesInColour = false;    // bce: el fills with the current background
  int colours = 0;                // colors
  int pairs = 0;                  // pairs
  bool coloursInPcOrder = false;  // setf/setb (blue is 1) instead of setaf/setab
  // The cursor to a row and column (from 0), and a colour (the terminal's own
  // numbering) as foreground or background; empty functions where the
  // terminal cannot.
  std::function<std::string(int row, int column)> move;
  std::function<std::string(int colour)> foreground;
  std::function<std::string(int colour)> background;
  // The key sequences the description names, each with the PC key it is.
  std::vector<std::pair<std::string, std::string>> keys;
};

// The description of the terminal on `fd` ($TERM); nothing when it cannot be
// read, cannot place the cursor or is a hard-copy terminal. It stays loaded,
// since the move and colour functions format through it.
std::optional<TerminalStrings> LoadTerminalStrings(int fd);

}  // namespace taviron::platform::linux_host
