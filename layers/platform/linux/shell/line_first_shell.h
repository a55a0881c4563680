// The command interpreter as the door's machine hands it out: the caller's
// line's queue is sent out before another program starts, because that program (the
// transfer program) talks on the same line and must not overtake bytes the
// door has queued there.
#pragma once

#include <string>
#include <string_view>

#include "layers/platform/command_interpreter.h"
#include "layers/platform/linux/line/linux_serial.h"

namespace taviron::platform::linux_host {

class LineFirstShell : public CommandInterpreter {
 public:
  LineFirstShell(LinuxSerialLine& line, CommandInterpreter& shell) : line_(line), shell_(shell) {}

  std::string RunShellCommand(std::string_view commandLine) override {
    line_.SendQueued();
    return shell_.RunShellCommand(commandLine);
  }

 private:
  LinuxSerialLine& line_;
  CommandInterpreter& shell_;
};

}  // namespace taviron::platform::linux_host
