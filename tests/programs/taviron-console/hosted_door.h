// The door started as a BBS host starts it on Linux: on a pseudo-terminal
// that is the caller's line (COM1 -> /dev/tty), with no terminal for a local
// console, so it offers its screen on its console socket. Beside it, any
// number of taviron-console programs, each on a pseudo-terminal of its own.
// Every screen is rendered by libvterm; every wait pumps them all and ends
// at a deadline.
#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/e2e/pty_process.h"
#include "tests/support/e2e/sample_bbs.h"
#include "tests/support/e2e/vterm_screen.h"

namespace taviron::e2e {

inline constexpr std::string_view kMenuTitle = "Taviron Menu Program";
inline constexpr std::string_view kHotKeys = "<F1 = Toggle Status Border>";
inline constexpr std::string_view kF1 = "\x1bOP";
inline constexpr std::string_view kAltH = "\x1bh";
inline constexpr std::string_view kDetach = "\x1d";
// The console's rows: the door's 25 and one for taviron-console's own words.
inline constexpr int kConsoleRows = 26;

// One taviron-console and what its terminal shows.
class SysopConsole {
 public:
  explicit SysopConsole(const ProgramStart& start) : program_(start) {}
  VtermScreen& Screen() { return screen_; }
  const std::string& Bytes() const { return bytes_; }
  void Type(std::string_view keys) { program_.Write(keys); }
  PtyProcess& Program() { return program_; }
  void Pump();

 private:
  PtyProcess program_;
  VtermScreen screen_{VtermScreen::Encoding::Utf8, kConsoleRows, 80};
  std::string bytes_;
};

class HostedDoor {
 public:
  using Limit = std::chrono::milliseconds;
  static constexpr Limit kPatience{20000};

  // A sample BBS whose yell hours take in the whole day, and the door on it
  // (started later by StartDoor when `startNow` is false).
  explicit HostedDoor(bool startNow = true);
  void StartDoor();
  ~HostedDoor();

  const SampleBbs& Bbs() const { return bbs_; }
  std::filesystem::path Socket() const;
  VtermScreen& Caller() { return caller_; }
  const std::string& CallerBytes() const { return callerBytes_; }
  void CallerTypes(std::string_view keys) { door_->Write(keys); }
  PtyProcess& Door() { return *door_; }

  // A taviron-console started on the door's directory, with `prefix` (such
  // as a program that changes the user) before it.
  SysopConsole& Attach(std::vector<std::string> prefix = {});
  // taviron-console with `arguments` and `environment` (NAME=VALUE) added.
  SysopConsole& Run(std::vector<std::string> arguments, std::vector<std::string> environment);

  // Pumps every terminal until `done` holds; false when `limit` passes first.
  bool WaitUntil(const std::function<bool()>& done, Limit limit = kPatience);
  bool WaitForEnd(SysopConsole& console, Limit limit = kPatience);
  bool WaitForDoorEnd(Limit limit = kPatience);

 private:
  void PumpOnce(int waitMs);

  SampleBbs bbs_{SampleBbs::Mode::Remote};
  std::unique_ptr<PtyProcess> door_;
  VtermScreen caller_{VtermScreen::Encoding::Cp437};
  std::string callerBytes_;
  std::vector<std::unique_ptr<SysopConsole>> consoles_;
};

// The program's path in the build.
std::string Built(const std::string& program);
// The environment of a taviron-console under test: a colour terminal with
// UTF-8, and under the leak checker no tally of suppressed leaks printed on
// the terminal after the program's last screen.
std::vector<std::string> ConsoleEnvironment();

}  // namespace taviron::e2e
