// Runs the outside programs of the door (the transfer program) straight from
// a DOS-style command line, with no shell in between.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "layers/platform/command_interpreter.h"
#include "layers/platform/dos_path.h"
#include "layers/platform/screen_model.h"

namespace taviron::platform::linux_host {

class LinuxSerialLine;
class SignalWatch;

// The host file that a command's first word names: the name itself, else
// the name with .com, .exe, .bat or .sh (in that order, letter case
// ignored); empty when none is a plain file. The node check finds the
// transfer program as the door does through it.
std::string FindDosProgram(const DosPathResolver& resolver, std::string_view word);

class LinuxShell : public CommandInterpreter {
 public:
  // The terminal is handed to the program through `view` and repainted from
  // `screen` afterwards. Without `onTerminal` the program gets no terminal:
  // its standard input, output and error are /dev/null. A signal that
  // `signals` routes, or the hang-up of `line` or of the terminal, stops the
  // program and all it started: SIGHUP to its group, SIGTERM 2 s later,
  // SIGKILL 5 s after that. A line gone for good is then hung up (see
  // LinuxSerialLine::HangUp), so the door ends as it does on a hang-up; a
  // terminal gone is noted in `signals` as SIGHUP. Whatever the program
  // left behind when it ends by itself is stopped the same way; the run's
  // group owns the door's terminal while it lasts.
  LinuxShell(const DosPathResolver& resolver, const ScreenModel& screen, ScreenView& view,
             bool onTerminal = true, SignalWatch* signals = nullptr,
             LinuxSerialLine* line = nullptr)
      : resolver_(resolver),
        screen_(screen),
        view_(view),
        onTerminal_(onTerminal),
        signals_(signals),
        line_(line) {}

  std::string RunShellCommand(std::string_view commandLine) override;
  // The console's choice, once it is known later than the shell is made.
  void SetOnTerminal(bool onTerminal) { onTerminal_ = onTerminal; }

  // FindDosProgram through the door's resolver.
  std::string FindProgram(std::string_view word) const;

 private:
  void RunAndWait(const std::string& program, const std::vector<std::string>& arguments);

  const DosPathResolver& resolver_;
  const ScreenModel& screen_;
  ScreenView& view_;
  bool onTerminal_;
  SignalWatch* signals_;
  LinuxSerialLine* line_;
};

}  // namespace taviron::platform::linux_host
