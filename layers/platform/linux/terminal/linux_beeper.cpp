// Rings the terminal's bell. BEL moves no cursor, so it may go straight to the
// terminal beside what the screen renderer has drawn.
#include "layers/platform/linux/terminal/linux_beeper.h"

#include <unistd.h>

namespace taviron::platform::linux_host {

void LinuxBeeper::Beep() {
  if (terminal_ < 0) return;
  const ssize_t written = ::write(terminal_, "\a", 1);
  static_cast<void>(written);
}

}  // namespace taviron::platform::linux_host
