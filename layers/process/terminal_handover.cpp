// The terminal's foreground group, moved between a parent and its run.
#include "layers/process/terminal_handover.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

namespace taviron::process {

int ForegroundTerminal() {
  const int fd = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return -1;
  if (::tcgetpgrp(fd) != ::getpgrp()) {
    ::close(fd);
    return -1;
  }
  return fd;
}

void GiveTerminal(int terminal, pid_t group) {
  sigset_t ttou;
  sigemptyset(&ttou);
  sigaddset(&ttou, SIGTTOU);
  sigset_t old;
  ::sigprocmask(SIG_BLOCK, &ttou, &old);
  ::tcsetpgrp(terminal, group);
  ::sigprocmask(SIG_SETMASK, &old, nullptr);
}

}  // namespace taviron::process
