// The console of a door whose terminal is named by a COM entry: whether that
// terminal is the caller's line is known only once the session picks its
// line. Until then the console draws nowhere (or on the attach socket) and
// has no keys; once the session opens a line that is another device, or
// turns out local, the terminal becomes the sysop's console; when it opens
// the terminal itself as its line, the console stays off the terminal.
#pragma once

#include <functional>
#include <memory>

#include "layers/platform/beeper.h"
#include "layers/platform/linux/clock/linux_clock.h"
#include "layers/platform/linux/terminal/terminal.h"
#include "layers/platform/system_log.h"

namespace taviron::platform::linux_host {

class ChosenConsole final : public TerminalConsole, public Beeper, public WaitActivity {
 public:
  // `terminal` is the console on the terminal (not yet started);
  // `elsewhere` the console used while undecided and when the terminal is
  // the line; `attach`, when not null, is `elsewhere` as the attach console.
  ChosenConsole(std::unique_ptr<TerminalConsole> terminal,
                std::unique_ptr<TerminalConsole> elsewhere, Beeper* elsewhereBeeper,
                WaitActivity* elsewhereActivity);

  // The session's line is known: `terminalIsLine` tells whether the terminal
  // carries it. Only the first decision counts. `chosen` hears it.
  void Decide(bool terminalIsLine);
  void OnChosen(std::function<void(bool onTerminal)> chosen) { chosen_ = std::move(chosen); }
  // The terminal is the sysop's console (decided so).
  bool OnTerminal() const { return state_ == State::Terminal; }

  void Present(const ScreenModel& model) override { Current().Present(model); }
  void Suspend() override { Current().Suspend(); }
  void Resume() override { Current().Resume(); }
  std::string ReadKey() override { return Current().ReadKey(); }
  bool KeyWaiting() override { return Current().KeyWaiting(); }
  // The clock watches the console through the activity below.
  int InputDescriptor() const override { return -1; }
  void Shutdown() override { Current().Shutdown(); }
  void Beep() override;
  int Descriptor() const override;
  void Serve() override;

 private:
  enum class State { Undecided, Terminal, Elsewhere };
  TerminalConsole& Current() { return state_ == State::Terminal ? *terminal_ : *elsewhere_; }

  std::unique_ptr<TerminalConsole> terminal_;
  std::unique_ptr<TerminalConsole> elsewhere_;
  Beeper* elsewhereBeeper_;
  WaitActivity* elsewhereActivity_;
  State state_ = State::Undecided;
  bool terminalGone_ = false;  // the terminal hung up: nothing more to poll
  std::function<void(bool)> chosen_;
};

// The system log of such a door: the lines go to `log` unless the terminal
// has become the sysop's console, who sees it all there.
class ChosenLog final : public SystemLog {
 public:
  ChosenLog(const ChosenConsole& console, std::unique_ptr<SystemLog> log)
      : console_(console), log_(std::move(log)) {}
  void Write(std::string_view line) override {
    if (!console_.OnTerminal()) log_->Write(line);
  }

 private:
  const ChosenConsole& console_;
  std::unique_ptr<SystemLog> log_;
};

}  // namespace taviron::platform::linux_host
