// A program of the project running for real in a sample BBS's door
// directory: the door, under a pseudo-terminal of 80x25 as the sysop's
// console, or the transfer program; the caller's end of COM1 is held by the
// test. Both sides are rendered into emulated screens; every wait pumps both
// and ends at a deadline.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/e2e/caller_terminal.h"
#include "tests/support/e2e/pty_process.h"
#include "tests/support/e2e/sample_bbs.h"
#include "tests/support/e2e/vterm_screen.h"

namespace taviron::e2e {

// Keys as a sysop's xterm sends them.
inline constexpr std::string_view kLocalF1 = "\x1bOP";
inline constexpr std::string_view kLocalAltH = "\x1bh";

// How the door is started by a BBS: in its directory, on a colour terminal.
ProgramStart DoorStart(const SampleBbs& bbs);
// The transfer program as the door starts it, with `arguments`.
ProgramStart TransferStart(const SampleBbs& bbs, std::vector<std::string> arguments);

// COM1 names /dev/tty: the caller's line is the terminal the program was
// started on, as a BBS host that runs doors on a pseudo-terminal starts it.
struct OnProgramsTerminal {};

class LineSession {
 public:
  using Limit = std::chrono::milliseconds;
  static constexpr Limit kPatience{20000};

  // `withLine`: COM1 is linked to a line whose caller's end the test holds,
  // before the program starts.
  LineSession(const SampleBbs& bbs, bool withLine, const ProgramStart& start);
  // The door itself.
  LineSession(const SampleBbs& bbs, bool withLine) : LineSession(bbs, withLine, DoorStart(bbs)) {}
  // The program's own terminal is the line; there is no local screen then.
  LineSession(const SampleBbs& bbs, OnProgramsTerminal, const ProgramStart& start);
  ~LineSession();

  VtermScreen& Local() { return local_; }
  CallerTerminal& Caller() { return *caller_; }
  // Every byte the door wrote to its console.
  const std::string& LocalBytes() const { return localBytes_; }

  void TypeLocal(std::string_view keys) { program_.Write(keys); }
  // The caller types `keys` at a person's pace: the line editor drops keys
  // typed ahead, so each key waits for the echo of the one before (and is
  // typed again when it was dropped). False when a key is never echoed.
  bool CallerTypes(std::string_view keys);
  // The host hangs up the program's own terminal (OnProgramsTerminal only).
  void HangUpProgramsTerminal() {
    caller_.reset();
    program_.CloseTerminal();
  }
  // A caller's terminal that is switched off: nothing it receives is read.
  void SilenceCaller() { callerSilent_ = true; }

  // Pumps both sides until `done` holds; false when `limit` passes first.
  bool WaitUntil(const std::function<bool()>& done, Limit limit = kPatience);
  bool WaitForLocal(std::string_view text, Limit limit = kPatience);
  bool WaitForCaller(std::string_view text, Limit limit = kPatience);
  // Until the program has ended and let go of its console.
  bool WaitForEnd(Limit limit = kPatience);
  std::optional<int> ExitCode() const { return program_.ExitCode(); }
  pid_t Pid() const { return program_.Pid(); }
  // The test's end of the program's terminal, -1 once it is closed.
  int ProgramsTerminal() const { return program_.Terminal(); }

 private:
  void PumpOnce(int waitMs);

  std::unique_ptr<CallerTerminal> caller_;
  VtermScreen local_{VtermScreen::Encoding::Utf8};
  std::string localBytes_;
  bool callerSilent_ = false;
  bool onProgramsTerminal_ = false;
  PtyProcess program_;
};

}  // namespace taviron::e2e
