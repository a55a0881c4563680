// The console that waits for the session's line before it takes the
// terminal (see chosen_console.h).
#include "layers/platform/linux/terminal/chosen_console.h"

#include <poll.h>
#include <unistd.h>

#include "layers/platform/linux/terminal/linux_beeper.h"

namespace taviron::platform::linux_host {

ChosenConsole::ChosenConsole(std::unique_ptr<TerminalConsole> terminal,
                             std::unique_ptr<TerminalConsole> elsewhere, Beeper* elsewhereBeeper,
                             WaitActivity* elsewhereActivity)
    : terminal_(std::move(terminal)),
      elsewhere_(std::move(elsewhere)),
      elsewhereBeeper_(elsewhereBeeper),
      elsewhereActivity_(elsewhereActivity) {}

void ChosenConsole::Decide(bool terminalIsLine) {
  if (state_ != State::Undecided) return;
  if (terminalIsLine) {
    state_ = State::Elsewhere;
  } else {
    // The socket offered meanwhile is given up: the sysop is at the terminal.
    elsewhere_->Shutdown();
    state_ = State::Terminal;
  }
  if (chosen_) chosen_(state_ == State::Terminal);
}

void ChosenConsole::Beep() {
  if (state_ == State::Terminal) {
    LinuxBeeper(STDOUT_FILENO).Beep();
  } else if (elsewhereBeeper_ != nullptr) {
    elsewhereBeeper_->Beep();
  }
}

int ChosenConsole::Descriptor() const {
  if (state_ != State::Terminal) {
    return elsewhereActivity_ != nullptr ? elsewhereActivity_->Descriptor() : -1;
  }
  return terminalGone_ ? -1 : terminal_->InputDescriptor();
}

void ChosenConsole::Serve() {
  if (state_ != State::Terminal) {
    if (elsewhereActivity_ != nullptr) elsewhereActivity_->Serve();
    return;
  }
  // Keys are read by the keyboard's next look; a terminal that has gone
  // would wake every poll at once, so it is watched no more.
  pollfd input{terminal_->InputDescriptor(), POLLIN, 0};
  if (input.fd >= 0 && ::poll(&input, 1, 0) == 1 &&
      (input.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    terminalGone_ = true;
  }
}

}  // namespace taviron::platform::linux_host
