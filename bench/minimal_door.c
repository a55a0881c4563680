/* The floor for the whole-process figures: the least a door can do to put
   its first menu on the caller's line and then wait. It opens COM1 of the
   current directory as the door does, sets it raw, writes the door's first
   menu bytes (menu_bytes.h, made by the bench from what the door sent) in
   one write() and waits in poll(), reading and dropping what the caller
   types, until the line hangs up. */
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include "menu_bytes.h"

int main(void) {
  int line = open("COM1", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (line < 0) return 1;
  struct termios settings;
  if (tcgetattr(line, &settings) != 0) return 1;
  cfmakeraw(&settings);
  settings.c_cflag |= CLOCAL | CREAD;
  if (tcsetattr(line, TCSANOW, &settings) != 0) return 1;
  if (write(line, kMenuBytes, sizeof kMenuBytes) != (ssize_t)sizeof kMenuBytes) return 1;
  for (;;) {
    struct pollfd watched = {line, POLLIN, 0};
    if (poll(&watched, 1, -1) < 0) continue;
    if (watched.revents & (POLLHUP | POLLERR | POLLNVAL)) return 0;
    char buffer[256];
    if (read(line, buffer, sizeof buffer) == 0) return 0;
  }
}
