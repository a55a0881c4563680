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

ChosenConsole::ChosenConsole(std::unique_ptr<TerminalConsole> terminal,
                             std::function<bool()> drawable,
                             std::function<ConsoleElsewhere()> openElsewhere)
    : terminal_(std::move(terminal)),
      drawable_(std::move(drawable)),
      openElsewhere_(std::move(openElsewhere)) {}

void ChosenConsole::Decide(bool terminalIsLine) {
  // A console decided at its first use is not the one a line decides.
  if (state_ != State::Undecided || drawable_) return;
  if (terminalIsLine) {
    state_ = State::Elsewhere;
  } else {
    // The socket offered meanwhile is given up: the sysop is at the terminal.
    elsewhere_->Shutdown();
    state_ = State::Terminal;
  }
  if (chosen_) chosen_(state_ == State::Terminal);
}

void ChosenConsole::Settle() {
  if (state_ != State::Undecided || !drawable_) return;
  const bool drawable = drawable_();
  // Decided before the other console opens: what it logs on the way (a
  // refused socket) comes back here through the ChosenLog.
  state_ = drawable ? State::Terminal : State::Elsewhere;
  if (!drawable) {
    ConsoleElsewhere elsewhere = openElsewhere_();
    elsewhere_ = std::move(elsewhere.console);
    elsewhereBeeper_ = elsewhere.beeper;
    elsewhereActivity_ = elsewhere.activity;
  }
  drawable_ = nullptr;
  openElsewhere_ = nullptr;
  if (chosen_) chosen_(drawable);
}

void ChosenConsole::Beep() {
  Settle();
  if (state_ == State::Terminal) {
    LinuxBeeper(STDOUT_FILENO).Beep();
  } else if (elsewhereBeeper_ != nullptr) {
    elsewhereBeeper_->Beep();
  }
}

int ChosenConsole::Descriptor() const {
  // Left to the first use, which a wait's screen update comes to before it
  // polls; the terminal's keys are what would be watched meanwhile.
  if (drawable_) return terminal_ ? terminal_->InputDescriptor() : -1;
  if (state_ != State::Terminal) {
    return elsewhereActivity_ != nullptr ? elsewhereActivity_->Descriptor() : -1;
  }
  return terminalGone_ ? -1 : terminal_->InputDescriptor();
}

void ChosenConsole::Serve() {
  Settle();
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
