// Loads libtinfo at its first use (terminfo_library.h).
#include "layers/platform/linux/terminal/terminfo_library.h"

#include <dlfcn.h>

namespace taviron::platform::linux_host {

namespace {

// The library's name as the system's loader knows it, from the build.
#ifndef TAVIRON_TINFO_SONAME
#define TAVIRON_TINFO_SONAME "libtinfo.so.6"
#endif

// Fills a table of libtinfo's entry points by name, once per process. Terminfo runs Load on its
// first call, and Load hands out the table only if Find resolved each symbol, so a caller that
// gets a non-null pointer can use any member unchecked.
template <typename Function>
bool Find(void* library, const char* name, Function& function) {
  function = reinterpret_cast<Function>(::dlsym(library, name));
  return function != nullptr;
}

const TerminfoLibrary* Load() {
  void* library = ::dlopen(TAVIRON_TINFO_SONAME, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  // Static because callers keep the pointer; the library also stays open on success, as the table
  // points into it.
  static TerminfoLibrary calls;
  const bool found =
      Find(library, "setupterm", calls.setupterm) && Find(library, "tigetstr", calls.tigetstr) &&
      Find(library, "tigetflag", calls.tigetflag) && Find(library, "tigetnum", calls.tigetnum) &&
      Find(library, "tiparm", calls.tiparm) && Find(library, "tputs", calls.tputs) &&
      Find(library, "del_curterm", calls.del_curterm) && Find(library, "cur_term", calls.cur_term);
  // The && chain stops at the first missing symbol, leaving the table part filled.
  if (!found) {
    ::dlclose(library);
    return nullptr;
  }
  return &calls;
}

}  // namespace

const TerminfoLibrary* Terminfo() {
  // A failed load is remembered as well: null stays null and dlopen is not tried again.
  static const TerminfoLibrary* const loaded = Load();
  return loaded;
}

}  // namespace taviron::platform::linux_host
