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
// the caller's line and can be drawn on, else the attach console on the
// door's socket, else one that draws nowhere. Whichever it is, it is found
// out at the console's first use, after the caller's first screen is on the
// line; `refused` then hears why no socket could be offered. Only when a COM
// entry names the terminal is the choice left to the line the session opens
// (or to a local session): the other console is then opened at once, and
// `why` says why it has no socket.
std::unique_ptr<ChosenConsole> OpenConsole(LocalConsole choice, std::string& why,
                                           std::function<void(const std::string&)> refused) {
  if (choice == LocalConsole::TerminalIsLine) {
    if (auto terminal = TerminalConsole::OpenTerminal()) {
      ConsoleElsewhere elsewhere = OpenElsewhere(why);
      return std::make_unique<ChosenConsole>(std::move(terminal), std::move(elsewhere.console),
                                             elsewhere.beeper, elsewhere.activity);
    }
  }
  std::unique_ptr<TerminalConsole> terminal;
  if (choice == LocalConsole::Terminal) terminal = TerminalConsole::OpenTerminalUnchecked();
  std::function<bool()> drawable = [] { return false; };
  if (terminal) drawable = TerminalCanBeDrawn;
  return std::make_unique<ChosenConsole>(std::move(terminal), std::move(drawable),
                                         [refused = std::move(refused)] {
                                           std::string whyNot;
                                           ConsoleElsewhere elsewhere = OpenElsewhere(whyNot);
                                           if (elsewhere.activity == nullptr) refused(whyNot);
                                           return elsewhere;
                                         });
}

// The system log, and the log channel of the program that runs the door
// beside it whatever the console: the channel never reaches a screen.
std::unique_ptr<SystemLog> OpenLog(ChosenConsole& console) {
  return WithLogChannel(std::make_unique<ChosenLog>(console, std::make_unique<LinuxSystemLog>()));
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
            consoleRefused,
            [this](const std::string& why) { log->Write("no console socket: " + why); })),
        log(OpenLog(*console)),
        clock(screen, *console, *console, console->InputDescriptor(), line, &signals,
              console.get()),
        shell(resolver, screen, *console, false, &signals, &line),
        lineFirstShell(line, shell),
        platform{files, dirs,           line,   screen,   *console,
                 clock, lineFirstShell, memory, *console, *log} {
    console->OnChosen([this](bool terminal) { shell.SetOnTerminal(terminal); });
    if (!console->LeftToFirstUse()) {
      if (!consoleRefused.empty()) log->Write("no console socket: " + consoleRefused);
      // The terminal is the caller's line only when the line the session
      // opens is that terminal; a local session leaves it to the sysop.
      line.WatchUse([this](int port) {
        console->Decide(port != 0 &&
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
  std::string consoleRefused;
  // Looked at once: the door's standard input and output stay what they are.
  const DeviceFacts standardInput = FactsOfDescriptor(STDIN_FILENO);
  const DeviceFacts standardOutput = FactsOfDescriptor(STDOUT_FILENO);
  std::unique_ptr<ChosenConsole> console;
  std::unique_ptr<SystemLog> log;
  LinuxClock clock;
  LinuxShell shell;
  LineFirstShell lineFirstShell;
  LinuxMemory memory;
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
