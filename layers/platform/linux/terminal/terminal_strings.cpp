// Reads the sysop's terminal's description through terminfo (libtinfo) into
// TerminalStrings (terminal_strings.h).
#include "layers/platform/linux/terminal/terminal_strings.h"

#include <string>

#include "layers/platform/linux/terminal/terminal_description.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace taviron::platform::linux_host {

namespace {

std::string* captured = nullptr;

int Capture(int byte) {
  captured->push_back(static_cast<char>(byte));
  return byte;
}

// A capability as the bytes to send: tputs takes out the padding marks.
std::string Expanded(const char* value) {
  if (!IsCapability(value)) return {};
  std::string bytes;
  captured = &bytes;
  tputs(value, 1, Capture);
  captured = nullptr;
  return bytes;
}

std::string Capability(const char* name) {
  return Expanded(tigetstr(name));
}

// A capability with one or two numbers; empty when the terminal lacks it.
std::function<std::string(int)> WithNumber(const char* name) {
  char* value = tigetstr(name);
  if (!IsCapability(value)) return {};
  return [value](int n) { return Expanded(tiparm(value, n)); };
}

}  // namespace

std::optional<TerminalStrings> LoadTerminalStrings(int fd) {
  int error = 0;
  if (setupterm(nullptr, fd, &error) != OK) return std::nullopt;
  char* cup = tigetstr("cup");
  if (!IsCapability(cup) || tigetflag("hc") > 0) {
    del_curterm(cur_term);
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
  s.autoMargins = tigetflag("am") > 0;
  s.wrapsLate = tigetflag("xenl") > 0;
  s.erasesInColour = tigetflag("bce") > 0;
  s.colours = tigetnum("colors");
  s.pairs = tigetnum("pairs");
  s.move = [cup](int row, int column) { return Expanded(tiparm(cup, row, column)); };
  s.foreground = WithNumber("setaf");
  s.background = WithNumber("setab");
  if (!s.foreground || !s.background) {
    s.foreground = WithNumber("setf");
    s.background = WithNumber("setb");
    s.coloursInPcOrder = true;
  }
  if (!s.foreground || !s.background) s.foreground = s.background = {};
  for (const TerminalKey& entry : TerminalKeys()) {
    const char* value = tigetstr(entry.capability);
    if (IsCapability(value)) s.keys.emplace_back(value, entry.key);
  }
  return s;
}

}  // namespace taviron::platform::linux_host
