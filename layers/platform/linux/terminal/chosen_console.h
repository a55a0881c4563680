// The door's console, which is not settled at start. When a COM entry names
// the terminal, whether it is the caller's line is known only once the
// session picks its line: until then the console draws nowhere (or on the
// attach socket) and has no keys; once the session opens a line that is
// another device, or turns out local, the terminal becomes the sysop's
// console; when it opens the terminal itself as its line, the console stays
// off the terminal. Otherwise the console is settled at its first use, after
// the caller's first screen is on the line: the terminal unless its
// description says it cannot be drawn on (reading it costs as much as the
// rest of start-up), else the attach console (making its socket costs a file
// system's inode) or none.
#pragma once

#include <functional>
#include <memory>

#include "layers/platform/beeper.h"
#include "layers/platform/linux/clock/linux_clock.h"
#include "layers/platform/linux/terminal/terminal.h"
#include "layers/platform/system_log.h"

namespace taviron::platform::linux_host {

// The console used where the terminal is not: the attach console or none.
struct ConsoleElsewhere {
  std::unique_ptr<TerminalConsole> console;
  Beeper* beeper = nullptr;          // null: beeps are dropped
  WaitActivity* activity = nullptr;  // null: nothing to watch
};

class ChosenConsole final : public TerminalConsole, public Beeper, public WaitActivity {
 public:
  // Decided by the session's line. `terminal` is the console on the
  // terminal (not yet started); `elsewhere` the console used while undecided
  // and when the terminal is the line; `elsewhereBeeper` and
  // `elsewhereActivity`, when not null, are `elsewhere` as the attach console.
  ChosenConsole(std::unique_ptr<TerminalConsole> terminal,
                std::unique_ptr<TerminalConsole> elsewhere, Beeper* elsewhereBeeper,
                WaitActivity* elsewhereActivity);
  // Decided at the first use (any call below, or a line of the ChosenLog):
  // the terminal when `drawable` says it can be drawn on, else the console
  // that `openElsewhere` opens then. Without a terminal (null) `drawable`
  // says no.
  ChosenConsole(std::unique_ptr<TerminalConsole> terminal, std::function<bool()> drawable,
                std::function<ConsoleElsewhere()> openElsewhere);

  // The session's line is known: `terminalIsLine` tells whether the terminal
  // carries it. Only the first decision counts. `chosen` hears it.
  void Decide(bool terminalIsLine);
  // Makes the decision left to the first use now, if it is still open.
  void Settle();
  // The decision is left to the first use (the second constructor), not yet made.
  bool LeftToFirstUse() const { return static_cast<bool>(drawable_); }
  void OnChosen(std::function<void(bool onTerminal)> chosen) { chosen_ = std::move(chosen); }
  // The terminal is the sysop's console (decided so).
  bool OnTerminal() const { return state_ == State::Terminal; }

  void Present(const ScreenModel& model) override { Current().Present(model); }
  void Suspend() override { Current().Suspend(); }
  void Resume() override { Current().Resume(); }
  // A look for a key before the first use finds none and settles nothing:
  // the door looks for keys while it draws, and the console is to be taken
  // after the caller's screen has been sent, at the first wait. Keys typed
  // meanwhile are read then.
  std::string ReadKey() override { return LeftToFirstUse() ? std::string() : Current().ReadKey(); }
  bool KeyWaiting() override { return !LeftToFirstUse() && Current().KeyWaiting(); }
  // The clock watches the console through the activity below.
  int InputDescriptor() const override { return -1; }
  void Shutdown() override { Current().Shutdown(); }
  void Beep() override;
  int Descriptor() const override;
  void Serve() override;

 private:
  enum class State { Undecided, Terminal, Elsewhere };
  TerminalConsole& Current() {
    Settle();
    return state_ == State::Terminal ? *terminal_ : *elsewhere_;
  }

  std::unique_ptr<TerminalConsole> terminal_;
  std::unique_ptr<TerminalConsole> elsewhere_;
  Beeper* elsewhereBeeper_ = nullptr;
  WaitActivity* elsewhereActivity_ = nullptr;
  // Set while the decision is left to the first use.
  std::function<bool()> drawable_;
  std::function<ConsoleElsewhere()> openElsewhere_;
  State state_ = State::Undecided;
  bool terminalGone_ = false;  // the terminal hung up: nothing more to poll
  std::function<void(bool)> chosen_;
};

// The system log of such a door: the lines go to `log` unless the terminal
// has become the sysop's console, who sees it all there. A line written
// before the first use settles where it goes.
class ChosenLog final : public SystemLog {
 public:
  ChosenLog(ChosenConsole& console, std::unique_ptr<SystemLog> log)
      : console_(console), log_(std::move(log)) {}
  void Write(std::string_view line) override {
    console_.Settle();
    if (!console_.OnTerminal()) log_->Write(line);
  }

 private:
  ChosenConsole& console_;
  std::unique_ptr<SystemLog> log_;
};

}  // namespace taviron::platform::linux_host
