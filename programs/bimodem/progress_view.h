// The transfer program's progress display on the sysop's local terminal: a
// box in rows 19 to 24 of the 80x25 screen (row 25 is the door's status line
// and is never touched), drawn with absolute cursor positions so that nothing
// scrolls, the cursor put back where it was after each drawing.
#pragma once

#include <cstdint>
#include <string>

namespace taviron::bimodem {

struct ProgressState {
  std::string heading;     // for example "Sending" or "Waiting for the caller"
  int index = 0;           // the file's number from 1, 0 for none
  int count = 0;           // files in the run, 0 when not known
  std::string name;        // the file's name
  std::uint64_t done = 0;  // bytes of it sent or received
  std::uint64_t size = 0;  // its length, 0 when not known
  double rate = 0;         // bytes per second, 0 when not known yet
  std::string message;     // the program's latest message, if any
  bool operator==(const ProgressState&) const = default;
};

inline constexpr int kProgressTop = 19;     // first row of the box
inline constexpr int kProgressBottom = 24;  // last row: the one above the status line

// The bytes that draw `state`; `utf8` picks line-drawing and block characters
// over plain ASCII.
std::string DrawProgress(const ProgressState& state, bool utf8);
// The bytes that blank the rows the box uses.
std::string ClearProgress();

// "1,234,567"
std::string Grouped(std::uint64_t value);

}  // namespace taviron::bimodem
