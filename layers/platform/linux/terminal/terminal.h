// The sysop's terminal: paints the screen model through terminfo and decodes
// the keys typed there into PC keys. Without a terminal the door runs
// headless: nothing is drawn and no key ever arrives.
#pragma once

#include <memory>

#include "layers/platform/keyboard.h"
#include "layers/platform/screen_model.h"

namespace taviron::platform::linux_host {

class TerminalConsole : public ScreenView, public Keyboard {
 public:
  // A console on the terminal of standard input and output, or a headless one
  // when they are not a terminal.
  static std::unique_ptr<TerminalConsole> Open();
  // The console on the terminal of standard input and output; null when
  // the console cannot draw on it. The console takes the terminal at its
  // first use (a wait, a key read, a screen shown), not here.
  static std::unique_ptr<TerminalConsole> OpenTerminal();
  // The same without asking whether the console can draw on the terminal
  // (TerminalCanBeDrawn, which reads its description): null only when
  // standard input or output is no terminal.
  static std::unique_ptr<TerminalConsole> OpenTerminalUnchecked();
  // A console that writes nothing to any terminal and never has a key: the
  // screen model alone holds what the door shows.
  static std::unique_ptr<TerminalConsole> OpenHeadless();
  // The descriptor to poll for local keys, -1 when headless.
  virtual int InputDescriptor() const = 0;
  // Leaves the terminal with the last screen still visible.
  virtual void Shutdown() = 0;
};

}  // namespace taviron::platform::linux_host
