// Assembles the Linux facilities into one Platform.
#include "layers/platform/linux/linux_machine.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>

#include "layers/platform/dos_path.h"
#include "layers/platform/linux/clock/linux_clock.h"
#include "layers/platform/linux/console_socket/attach_console.h"
#include "layers/platform/linux/files/door_directory_lock.h"
#include "layers/platform/linux/files/linux_files.h"
#include "layers/platform/linux/files/linux_memory.h"
#include "layers/platform/linux/line/linux_serial.h"
#include "layers/platform/linux/linux_system_log.h"
#include "layers/platform/linux/shell/line_first_shell.h"
#include "layers/platform/linux/shell/linux_shell.h"
#include "layers/platform/linux/signals/linux_signals.h"
#include "layers/platform/linux/terminal/chosen_console.h"
#include "layers/platform/linux/terminal/linux_beeper.h"
#include "layers/platform/linux/terminal/local_console_choice.h"
#include "layers/platform/linux/terminal/terminal.h"

namespace taviron::platform::linux_host {

namespace {

// The console of the door: the sysop's terminal when there is one that is not
// the caller's line, else the attach console on the door's socket for
// taviron-console, else one that draws nowhere. `onTerminal` tells whether it
// is the terminal, `attach` points at the attach console when it is that one,
// and `why` says why a socket could not be offered. When a COM entry names
// the terminal, whether it is the caller's line is known only when the
// session opens its line (or stays local): `chosen` is then set, and the
// choice is made at that moment.
std::unique_ptr<TerminalConsole> OpenConsole(LocalConsole choice, bool& onTerminal,
                                             AttachConsole*& attach, ChosenConsole*& chosen,
                                             std::string& why) {
  std::unique_ptr<TerminalConsole> terminal;
  if (choice != LocalConsole::NoTerminal) terminal = TerminalConsole::OpenTerminal();
  onTerminal = terminal != nullptr && choice == LocalConsole::Terminal;
  if (onTerminal) return terminal;
  std::unique_ptr<TerminalConsole> console;
  if (auto offered = AttachConsole::Open(why)) {
    attach = offered.get();
    console = std::move(offered);
  } else {
    console = TerminalConsole::OpenHeadless();
  }
  if (!terminal) return console;
  auto undecided =
      std::make_unique<ChosenConsole>(std::move(terminal), std::move(console), attach, attach);
  chosen = undecided.get();
  return undecided;
}

std::unique_ptr<SystemLog> OpenSystemLog(bool onTerminal, const ChosenConsole* chosen) {
  if (chosen != nullptr)
    return std::make_unique<ChosenLog>(*chosen, std::make_unique<LinuxSystemLog>());
  if (onTerminal) return std::make_unique<NullSystemLog>();
  return std::make_unique<LinuxSystemLog>();
}

// The system log, and the log channel of the program that runs the door
// beside it whatever the console: the channel never reaches a screen.
std::unique_ptr<SystemLog> OpenLog(bool onTerminal, const ChosenConsole* chosen) {
  return WithLogChannel(OpenSystemLog(onTerminal, chosen));
}

Beeper& ChooseBeeper(LinuxBeeper& beeper, AttachConsole* attach, ChosenConsole* chosen) {
  if (chosen != nullptr) return *chosen;
  if (attach != nullptr) return *attach;
  return beeper;
}

WaitActivity* ChooseActivity(AttachConsole* attach, ChosenConsole* chosen) {
  if (chosen != nullptr) return chosen;
  return attach;
}

}  // namespace

struct LinuxMachine::Parts {
  explicit Parts(const std::string& workingDirectory)
      : resolver(workingDirectory),
        files(resolver),
        dirs(resolver),
        line(resolver.WorkingDirectory(), &signals),
        console(OpenConsole(FindLocalConsole(standardInput, standardOutput,
                                             {line.DevicePath(1), line.DevicePath(2)}),
                            onTerminal, attach, chosen, consoleRefused)),
        log(OpenLog(onTerminal, chosen)),
        clock(screen, *console, *console, console->InputDescriptor(), line, &signals,
              ChooseActivity(attach, chosen)),
        shell(resolver, screen, *console, onTerminal, &signals, &line),
        lineFirstShell(line, shell),
        beeper(onTerminal ? STDOUT_FILENO : -1),
        platform{files,
                 dirs,
                 line,
                 screen,
                 *console,
                 clock,
                 lineFirstShell,
                 memory,
                 ChooseBeeper(beeper, attach, chosen),
                 *log} {
    if (!onTerminal && attach == nullptr) log->Write("no console socket: " + consoleRefused);
    if (chosen != nullptr) {
      // The terminal is the caller's line only when the line the session
      // opens is that terminal; a local session leaves it to the sysop.
      chosen->OnChosen([this](bool terminal) {
        onTerminal = terminal;
        shell.SetOnTerminal(terminal);
      });
      line.WatchUse([this](int port) {
        chosen->Decide(port != 0 &&
                       FindLocalConsole(standardInput, standardOutput, {line.DevicePath(port)}) ==
                           LocalConsole::TerminalIsLine);
      });
    }
  }

  SignalWatch signals;
  DosPathResolver resolver;
  LinuxFileSystem files;
  LinuxDirSearch dirs;
  LinuxSerialLine line;
  ScreenModel screen;
  bool onTerminal = false;
  AttachConsole* attach = nullptr;
  ChosenConsole* chosen = nullptr;
  std::string consoleRefused;
  // Looked at once: the door's standard input and output stay what they are.
  const DeviceFacts standardInput = FactsOfDescriptor(STDIN_FILENO);
  const DeviceFacts standardOutput = FactsOfDescriptor(STDOUT_FILENO);
  std::unique_ptr<TerminalConsole> console;
  std::unique_ptr<SystemLog> log;
  LinuxClock clock;
  LinuxShell shell;
  LineFirstShell lineFirstShell;
  LinuxMemory memory;
  LinuxBeeper beeper;
  Platform platform;
  bool shutDown = false;
  std::optional<DoorDirectoryLock> directoryLock;
};

std::unique_ptr<LinuxMachine> LinuxMachine::Create() {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::current_path(error);
  const std::string directory = error ? std::string(".") : here.string();
  // Before anything is opened or written: the console socket, the line and
  // every file belong to the door that holds the directory.
  std::string why;
  std::optional<DoorDirectoryLock> lock = DoorDirectoryLock::Take(directory, why);
  if (!lock) {
    LinuxSystemLog().Write("not started: " + why);
    if (::isatty(STDERR_FILENO)) std::fprintf(stderr, "taviron: not started: %s\n", why.c_str());
    return nullptr;
  }
  auto parts = std::make_unique<Parts>(directory);
  parts->directoryLock.emplace(std::move(*lock));
  // The door leaves through its own Shutdown: these handlers stay in force
  // while the console on the terminal, taken at its first use, is up.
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
