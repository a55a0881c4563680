// The console drawn on the sysop's terminal with the terminal's own escape
// sequences (terminfo): paints the displayed page of the door's screen model,
// one write per screen, and decodes the terminal's key bytes into PC keys.
// Internal to platform/linux: the public face is TerminalConsole
// (terminal.h), whose OpenTerminal starts this console at its first use.
#pragma once

#include <termios.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "layers/platform/linux/terminal/key_decoder.h"
#include "layers/platform/linux/terminal/screen_painter.h"
#include "layers/platform/linux/terminal/terminal.h"

namespace taviron::platform::linux_host {

class TerminfoConsole final : public TerminalConsole {
 public:
  // Takes the terminal of standard input and output; null when its
  // description cannot be read or it cannot place the cursor.
  static std::unique_ptr<TerminalConsole> Start();
  ~TerminfoConsole() override;

  void Present(const ScreenModel& model) override;
  void Suspend() override;
  void Resume() override;
  std::string ReadKey() override;
  bool KeyWaiting() override;
  int InputDescriptor() const override { return inputClosed_ ? -1 : STDIN_FILENO; }
  void Shutdown() override;

 private:
  TerminfoConsole(TerminalStrings strings, bool utf8, const termios& saved);
  void LearnKeys();
  void TakeModes();
  void GiveModesBack();
  void FollowResize();
  void Send(const std::string& bytes);
  bool ReadInput(int timeoutMs);
  void Pump();

  ScreenPainter painter_;
  termios saved_;  // the terminal's modes before the door took it
  int rows_ = kScreenRows;
  int columns_ = kScreenColumns;
  int lastCursorRow_ = 0;  // where the door's cursor stood, from 0
  int lastCursorColumn_ = 0;
  bool active_ = true;  // the console owns the terminal
  bool ended_ = false;
  bool inputClosed_ = false;
  bool keyTyped_ = false;  // the sysop has typed on this terminal
  KeyDecoder decoder_;
  std::string setUp_;  // the terminal's modes, sent with the first frame
};

}  // namespace taviron::platform::linux_host
