// The consoles that stand in for the console on the terminal, and how
// TerminalConsole picks one: headless without a terminal, the terminal's
// console deferred to its first use on one, and a console that drops the keys
// of a terminal it could not take.
#include "layers/platform/linux/terminal/terminal.h"

#include <poll.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "layers/platform/linux/terminal/terminal_description.h"
#include "layers/platform/linux/terminal/terminfo_console.h"

namespace taviron::platform::linux_host {

namespace {

class HeadlessConsole final : public TerminalConsole {
 public:
  void Present(const ScreenModel&) override {}
  void Suspend() override {}
  void Resume() override {}
  std::string ReadKey() override { return {}; }
  bool KeyWaiting() override { return false; }
  int InputDescriptor() const override { return -1; }
  void Shutdown() override {}
};

// What stands in for a terminal the console could not take: nothing is drawn,
// and the bytes typed there are read and dropped, so that the wait for input,
// which watches the terminal, is not woken by them over and over.
class DroppingConsole final : public TerminalConsole {
 public:
  void Present(const ScreenModel&) override {}
  void Suspend() override {}
  void Resume() override {}
  std::string ReadKey() override {
    Drop();
    return {};
  }
  bool KeyWaiting() override {
    Drop();
    return false;
  }
  int InputDescriptor() const override { return STDIN_FILENO; }
  void Shutdown() override {}

 private:
  static void Drop() {
    pollfd input{STDIN_FILENO, POLLIN, 0};
    char buffer[256];
    while (::poll(&input, 1, 0) == 1 && (input.revents & POLLIN) != 0 &&
           ::read(STDIN_FILENO, buffer, sizeof buffer) > 0) {
    }
  }
};

// The terminal, taken by its console at its first use. Start-up sends the caller's
// first screen before the door first waits or reads a local key, so the
// terminal's set-up (locale, terminal description, modes, colours) comes
// after those bytes are on the line instead of before them.
class DeferredConsole final : public TerminalConsole {
 public:
  void Present(const ScreenModel& model) override { Started().Present(model); }
  void Suspend() override { Started().Suspend(); }
  void Resume() override { Started().Resume(); }
  std::string ReadKey() override { return Started().ReadKey(); }
  bool KeyWaiting() override { return Started().KeyWaiting(); }
  int InputDescriptor() const override {
    return console_ ? console_->InputDescriptor() : STDIN_FILENO;
  }
  void Shutdown() override {
    if (console_) console_->Shutdown();
  }

 private:
  TerminalConsole& Started() {
    if (!console_) {
      console_ = TerminfoConsole::Start();
      if (!console_) console_ = std::make_unique<DroppingConsole>();
    }
    return *console_;
  }
  std::unique_ptr<TerminalConsole> console_;
};

}  // namespace

std::unique_ptr<TerminalConsole> TerminalConsole::Open() {
  if (auto console = OpenTerminal()) return console;
  return OpenHeadless();
}

std::unique_ptr<TerminalConsole> TerminalConsole::OpenTerminal() {
  auto console = OpenTerminalUnchecked();
  if (console && !TerminalCanBeDrawn()) return nullptr;
  return console;
}

std::unique_ptr<TerminalConsole> TerminalConsole::OpenTerminalUnchecked() {
  if (isatty(STDIN_FILENO) != 1 || isatty(STDOUT_FILENO) != 1) return nullptr;
  return std::make_unique<DeferredConsole>();
}

std::unique_ptr<TerminalConsole> TerminalConsole::OpenHeadless() {
  return std::make_unique<HeadlessConsole>();
}

}  // namespace taviron::platform::linux_host
