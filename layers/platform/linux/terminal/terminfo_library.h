// ncurses' terminfo library (libtinfo), loaded when the door first looks at
// a terminal: a door without one (under a host, headless) never maps it, and
// the loader has a library less to map and relocate before the door's first
// byte on the line.
#pragma once

namespace taviron::platform::linux_host {

// The calls the console makes, as libtinfo exports them (term.h declares
// them; the terminal is an opaque pointer here).
struct TerminfoLibrary {
  int (*setupterm)(const char* name, int fd, int* error);
  char* (*tigetstr)(const char* capability);
  int (*tigetflag)(const char* capability);
  int (*tigetnum)(const char* capability);
  char* (*tiparm)(const char* format, ...);
  int (*tputs)(const char* string, int lines, int (*put)(int));
  int (*del_curterm)(void* terminal);
  void** cur_term;
};

// The library, loaded at the first call; null when it cannot be loaded,
// which leaves the door without a console on the terminal.
const TerminfoLibrary* Terminfo();

}  // namespace taviron::platform::linux_host
