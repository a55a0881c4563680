// The console drawn by curses on the sysop's terminal. Internal to
// platform/linux: the public face is TerminalConsole (terminal.h), whose
// OpenTerminal starts this console at its first use.
#pragma once

#include <unistd.h>

#include <memory>
#include <string>

#include "layers/platform/linux/terminal/key_decoder.h"
#include "layers/platform/linux/terminal/terminal.h"

// The screen type of curses, declared as curses.h does, so that this header
// does not bring curses' macros to those who include it.
typedef struct screen SCREEN;

namespace taviron::platform::linux_host {

class CursesConsole final : public TerminalConsole {
 public:
  // Takes the terminal of standard input and output; null when curses cannot.
  static std::unique_ptr<TerminalConsole> Start();
  ~CursesConsole() override;

  void Present(const ScreenModel& model) override;
  void Suspend() override;
  void Resume() override;
  std::string ReadKey() override;
  bool KeyWaiting() override;
  int InputDescriptor() const override { return inputClosed_ ? -1 : STDIN_FILENO; }
  void Shutdown() override;

 private:
  CursesConsole(SCREEN* screen, bool utf8) : screen_(screen), utf8_(utf8), decoder_(utf8) {}
  void KeepNormalScreen();
  void SetUpModes();
  void SetUpColours();
  void LearnKeys();
  void FollowResize();
  void DrawCell(int row, int column, const Cell& cell);
  void ApplyCursorMode(int mode);
  // Tells the sysop on `row` what the terminal lacks (terminal_notice.h).
  void DrawNotice(int row, const std::string& notice);
  bool ReadInput(int timeoutMs);
  void Pump();

  SCREEN* screen_;
  int lastCursorRow_ = 1;
  int lastCursorColumn_ = 1;
  bool utf8_;
  bool colours_ = false;
  bool sixteen_ = false;
  int pairBase_ = 0;
  bool active_ = true;  // curses owns the terminal
  bool ended_ = false;
  bool inputClosed_ = false;
  Page shown_{};
  bool shownValid_ = false;
  int cursorMode_ = -1;  // as last given to curs_set
  int wantedCursorMode_ = 1;
  int noticeRow_ = -1;     // as last drawn
  bool keyTyped_ = false;  // the sysop has typed on this terminal
  KeyDecoder decoder_;
};

}  // namespace taviron::platform::linux_host
