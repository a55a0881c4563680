// Reads the sysop's terminal's description through terminfo (libtinfo) into
// TerminalStrings (terminal_strings.h).
#include "layers/platform/linux/terminal/terminal_strings.h"

#include <string>

#include "layers/platform/linux/terminal/terminal_description.h"
#include "layers/platform/linux/terminal/terminfo_library.h"

namespace taviron::platform::linux_host {

namespace {

// Turns the loaded terminfo description into strings and functions that yield the bytes to send.
// LoadTerminalStrings must set this pointer first, since the helpers call through it, and so do
// the move and colour functions each time they run later. Every expansion passes through the
// shared `captured` pointer, so only one can run at a time.
const TerminfoLibrary* terminfo = nullptr;  // loaded by LoadTerminalStrings
std::string* captured = nullptr;

// tputs hands its callback a byte and no context, so the destination has to be a global.
int Capture(int byte) {
  captured->push_back(static_cast<char>(byte));
  return byte;
}

// A capability as the bytes to send: tputs takes out the padding marks.
std::string Expanded(const char* value) {
  if (!IsCapability(value)) return {};
  std::string bytes;
  captured = &bytes;
  terminfo->tputs(value, 1, Capture);
  captured = nullptr;
  return bytes;
}

std::string Capability(const char* name) {
  return Expanded(terminfo->tigetstr(name));
}

// A capability with one or two numbers; empty when the terminal lacks it.
std::function<std::string(int)> WithNumber(const char* name) {
  char* value = terminfo->tigetstr(name);
  if (!IsCapability(value)) return {};
  // The lambda keeps a pointer into the loaded description, so it works only while that stays
  // loaded. Expanded copies the result of tiparm out before another call can reuse its buffer.
  return [value](int n) { return Expanded(terminfo->tiparm(value, n)); };
}

}  // namespace

std::optional<TerminalStrings> LoadTerminalStrings(int fd) {
  int error = 0;
  terminfo = Terminfo();
  if (terminfo == nullptr || terminfo->setupterm(nullptr, fd, &error) != 0) return std::nullopt;
  char* cup = terminfo->tigetstr("cup");
  if (!IsCapability(cup) || terminfo->tigetflag("hc") > 0) {
    // Only a refused terminal is freed here; on success `cup` and the colour formats are still
    // needed.
    terminfo->del_curterm(*terminfo->cur_term);
    return std::nullopt;
  }
  TerminalStrings s;
  s.resetAttributes = Capability("sgr0");
  s.bold = Capability("bold");
  s.blink = Capability("blink");
  s.reverse = Capability("rev");
  s.defaultColours = Capability("op");
  s.clearScreen = Capability("clear");
  s.clearToLineEnd = Capability("el");
  s.hideCursor = Capability("civis");
  s.normalCursor = Capability("cnorm");
  s.visibleCursor = Capability("cvvis");
  s.wrapOff = Capability("rmam");
  s.wrapOn = Capability("smam");
  s.keypadOff = Capability("rmkx");
  s.metaOff = Capability("rmm");
  s.autoMargins = terminfo->tigetflag("am") > 0;
  s.wrapsLate = terminfo->tigetflag("xenl") > 0;
  s.erasesInColour = terminfo->tigetflag("bce") > 0;
  // tigetnum answers a negative number when the value is absent, so colours and pairs can be below
  // 0.
  s.colours = terminfo->tigetnum("colors");
  s.pairs = terminfo->tigetnum("pairs");
  s.move = [cup](int row, int column) { return Expanded(terminfo->tiparm(cup, row, column)); };
  s.foreground = WithNumber("setaf");
  s.background = WithNumber("setab");
  // Both are replaced even if just one is missing, because the two families number colours
  // differently: 1 is red for setaf but blue for setf.
  if (!s.foreground || !s.background) {
    s.foreground = WithNumber("setf");
    s.background = WithNumber("setb");
    s.coloursInPcOrder = true;
  }
  // Colour is all or nothing: a foreground without a background is dropped too.
  if (!s.foreground || !s.background) s.foreground = s.background = {};
  for (const TerminalKey& entry : TerminalKeys()) {
    // Key sequences are stored as described, without tputs, since they are matched against input
    // and not sent.
    const char* value = terminfo->tigetstr(entry.capability);
    if (IsCapability(value)) s.keys.emplace_back(value, entry.key);
  }
  return s;
}

}  // namespace taviron::platform::linux_host
