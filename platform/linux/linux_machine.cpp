// Assembles the Linux facilities into one Platform.
#include "platform/linux/linux_machine.h"

#include <unistd.h>

#include <filesystem>

#include "platform/dos_path.h"
#include "platform/linux/line_first_shell.h"
#include "platform/linux/linux_beeper.h"
#include "platform/linux/linux_clock.h"
#include "platform/linux/linux_files.h"
#include "platform/linux/linux_memory.h"
#include "platform/linux/linux_serial.h"
#include "platform/linux/linux_shell.h"
#include "platform/linux/linux_signals.h"
#include "platform/linux/terminal.h"

namespace taviron::platform::linux_host {

struct LinuxMachine::Parts {
  Parts(const std::string& workingDirectory, std::unique_ptr<TerminalConsole> terminal)
      : resolver(workingDirectory),
        files(resolver),
        dirs(resolver),
        line(resolver.WorkingDirectory(), &signals),
        console(std::move(terminal)),
        clock(screen, *console, *console, console->InputDescriptor(), line, &signals),
        shell(resolver, screen, *console),
        lineFirstShell(line, shell),
        beeper(console->InputDescriptor() >= 0 ? STDOUT_FILENO : -1),
        platform{files, dirs, line, screen, *console, clock, lineFirstShell, memory, beeper} {}

  SignalWatch signals;
  DosPathResolver resolver;
  LinuxFileSystem files;
  LinuxDirSearch dirs;
  LinuxSerialLine line;
  ScreenModel screen;
  std::unique_ptr<TerminalConsole> console;
  LinuxClock clock;
  LinuxShell shell;
  LineFirstShell lineFirstShell;
  LinuxMemory memory;
  LinuxBeeper beeper;
  Platform platform;
  bool shutDown = false;
};

std::unique_ptr<LinuxMachine> LinuxMachine::Create() {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  auto parts =
      std::make_unique<Parts>(error ? std::string(".") : here.string(), TerminalConsole::Open());
  // The door leaves through its own Shutdown: these handlers stay in force,
  // since curses, which takes the terminal later, only catches signals left
  // at their default.
  parts->signals.Install();
  return std::unique_ptr<LinuxMachine>(new LinuxMachine(std::move(parts)));
}

LinuxMachine::LinuxMachine(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {}

LinuxMachine::~LinuxMachine() {
  Shutdown();
}

platform::Platform& LinuxMachine::platform() {
  return parts_->platform;
}

void LinuxMachine::Shutdown() {
  if (parts_->shutDown) return;
  parts_->shutDown = true;
  parts_->line.Close();
  parts_->files.CloseAll();
  // The door's last screen (a final or error screen) has not been shown yet:
  // the terminal is only brought up to date while the door waits.
  parts_->console->Present(parts_->screen);
  parts_->console->Shutdown();
}

}  // namespace taviron::platform::linux_host
