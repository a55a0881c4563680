// The terminal description helpers of the console on the terminal: the key
// table and capability checks (terminal_description.h).
#include "layers/platform/linux/terminal/terminal_description.h"

#include <unistd.h>

#include "layers/platform/linux/terminal/key_decoder.h"
#include "layers/platform/linux/terminal/terminfo_library.h"

namespace taviron::platform::linux_host {

// Maps terminfo key names to PC keys and tests whether a terminal can be drawn on.
// TerminalCanBeDrawn loads the description, checks the cursor move through IsCapability and frees
// the description again, while the key table needs no terminal loaded.
std::array<TerminalKey, 22> TerminalKeys() {
  // f(10) is kF1 + 9, so the scan codes of F1 to F10 must be consecutive; F11 and F12 have
  // constants of their own.
  const auto f = [](int n) { return ExtendedKey(static_cast<char>(scan::kF1 + n - 1)); };
  return {{{"kf1", f(1)},
           {"kf2", f(2)},
           {"kf3", f(3)},
           {"kf4", f(4)},
           {"kf5", f(5)},
           {"kf6", f(6)},
           {"kf7", f(7)},
           {"kf8", f(8)},
           {"kf9", f(9)},
           {"kf10", f(10)},
           {"kf11", ExtendedKey(scan::kF11)},
           {"kf12", ExtendedKey(scan::kF12)},
           {"kcuu1", ExtendedKey(scan::kUp)},
           {"kcud1", ExtendedKey(scan::kDown)},
           {"kcub1", ExtendedKey(scan::kLeft)},
           {"kcuf1", ExtendedKey(scan::kRight)},
           {"khome", ExtendedKey(scan::kHome)},
           {"kend", ExtendedKey(scan::kEnd)},
           {"kpp", ExtendedKey(scan::kPageUp)},
           {"knp", ExtendedKey(scan::kPageDown)},
           {"kich1", ExtendedKey(scan::kInsert)},
           {"kdch1", ExtendedKey(scan::kDelete)}}};
}

bool IsCapability(const char* value) {
  // tigetstr answers -1 cast to a pointer for a name that is no string capability, so that is
  // ruled out before value[0] is read.
  return value != nullptr && value != reinterpret_cast<char*>(-1) && value[0] != '\0';
}

bool TerminalCanBeDrawn() {
  int error = 0;
  const TerminfoLibrary* terminfo = Terminfo();
  if (terminfo == nullptr || terminfo->setupterm(nullptr, STDOUT_FILENO, &error) != 0) return false;
  const bool usable = IsCapability(terminfo->tigetstr("cup")) && terminfo->tigetflag("hc") <= 0;
  // Freed only once both answers are in; cur_term is the address of the library's variable, hence
  // the dereference.
  terminfo->del_curterm(*terminfo->cur_term);
  return usable;
}

}  // namespace taviron::platform::linux_host
