// Assembles the Linux facilities into one Platform.
#include "layers/platform/linux/linux_machine.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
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
#include "layers/platform/linux/terminal/terminal_description.h"

namespace taviron::platform::linux_host {

namespace {

// The attach console on the door's socket for taviron-console, or one that
// draws nowhere when the socket cannot be offered (`why` says why).
ConsoleElsewhere OpenElsewhere(std::string& why) {
  ConsoleElsewhere elsewhere;
  if (auto offered = AttachConsole::Open(why)) {
    elsewhere.beeper = offered.get();
    elsewhere.activity = offered.get();
    elsewhere.console = std::move(offered);
  } else {
    elsewhere.console = TerminalConsole::OpenHeadless();
  }
  return elsewhere;
}

// The console of the door: the sysop's terminal when there is one that is not
// the caller's line, else the attach console, else one that draws nowhere.
// `attach` points at the attach console when it is that one, and `why` says
// why a socket could not be offered. Whether the terminal can be drawn on is found out at the
// console's first use: `chosen` is then set, and `refused` hears why no
// socket was offered if it turns out it cannot. When a COM entry names the
// terminal, whether it is the caller's line is known only when the session
// opens its line (or stays local): `chosen` is set as well, and the choice is
// made at that moment.
std::unique_ptr<TerminalConsole> OpenConsole(LocalConsole choice, AttachConsole*& attach,
                                             ChosenConsole*& chosen, std::string& why,
                                             std::function<void(const std::string&)> refused) {
  if (choice == LocalConsole::Terminal) {
    if (auto terminal = TerminalConsole::OpenTerminalUnchecked()) {
      auto firstUse = std::make_unique<ChosenConsole>(
          std::move(terminal), TerminalCanBeDrawn, [refused = std::move(refused)] {
            std::string whyNot;
            ConsoleElsewhere elsewhere = OpenElsewhere(whyNot);
            if (elsewhere.activity == nullptr) refused(whyNot);
            return elsewhere;
          });
      chosen = firstUse.get();
      return firstUse;
    }
  }
  std::unique_ptr<TerminalConsole> terminal;
  if (choice == LocalConsole::TerminalIsLine) terminal = TerminalConsole::OpenTerminal();
  ConsoleElsewhere elsewhere = OpenElsewhere(why);
  if (elsewhere.activity != nullptr) attach = static_cast<AttachConsole*>(elsewhere.activity);
  if (!terminal) return std::move(elsewhere.console);
  auto undecided = std::make_unique<ChosenConsole>(
      std::move(terminal), std::move(elsewhere.console), elsewhere.beeper, elsewhere.activity);
  chosen = undecided.get();
  return undecided;
}

std::unique_ptr<SystemLog> OpenSystemLog(ChosenConsole* chosen) {
  if (chosen != nullptr)
    return std::make_unique<ChosenLog>(*chosen, std::make_unique<LinuxSystemLog>());
  return std::make_unique<LinuxSystemLog>();
}

// The system log, and the log channel of the program that runs the door
// beside it whatever the console: the channel never reaches a screen.
std::unique_ptr<SystemLog> OpenLog(ChosenConsole* chosen) {
  return WithLogChannel(OpenSystemLog(chosen));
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
        console(OpenConsole(
            FindLocalConsole(standardInput, standardOutput,
                             {line.DevicePath(1), line.DevicePath(2)}),
            attach, chosen, consoleRefused,
            [this](const std::string& why) { log->Write("no console socket: " + why); })),
        log(OpenLog(chosen)),
        clock(screen, *console, *console, console->InputDescriptor(), line, &signals,
              ChooseActivity(attach, chosen)),
        shell(resolver, screen, *console, false, &signals, &line),
        lineFirstShell(line, shell),
        beeper(-1),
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
    // A console left to its first use says then why no socket was offered.
    const bool firstUse = chosen != nullptr && chosen->LeftToFirstUse();
    if (!firstUse && attach == nullptr) log->Write("no console socket: " + consoleRefused);
    if (chosen != nullptr) {
      chosen->OnChosen([this](bool terminal) { shell.SetOnTerminal(terminal); });
    }
    if (chosen != nullptr && !firstUse) {
      // The terminal is the caller's line only when the line the session
      // opens is that terminal; a local session leaves it to the sysop.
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
