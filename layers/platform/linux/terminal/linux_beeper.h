// The local beeper: the bell of the sysop's terminal.
#pragma once

#include "layers/platform/beeper.h"

namespace taviron::platform::linux_host {

class LinuxBeeper : public Beeper {
 public:
  // `terminalDescriptor` is the terminal to ring, -1 when headless (silent).
  explicit LinuxBeeper(int terminalDescriptor) : terminal_(terminalDescriptor) {}
  void Beep() override;

 private:
  int terminal_;
};

}  // namespace taviron::platform::linux_host
