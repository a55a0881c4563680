// Running outside programs.
#pragma once

#include <string>
#include <string_view>

namespace taviron::platform {

class CommandInterpreter {
 public:
  virtual ~CommandInterpreter() = default;
  // Runs one DOS-style command line and returns when the program has ended.
  // The first word names the program (a DOS path); the other words are its
  // arguments, passed unchanged and never interpreted by a shell. A program
  // that cannot be found or started is no error of the door's: the result
  // says why, for the sysop's log ("/srv/bbs/BIMODEM: No such file or
  // directory"), and is empty when the program was run.
  virtual std::string RunShellCommand(std::string_view commandLine) = 0;
};

}  // namespace taviron::platform
