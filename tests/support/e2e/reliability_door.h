// The built door on a sample BBS for the reliability tests, with both of its
// terminals held here: the sysop's console (a pseudo-terminal of 80x25 read
// through an emulated screen) and the caller's end of COM1, which a test can
// flood, hang up, or watch being closed by the door.
#pragma once

#include <gtest/gtest.h>
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/e2e/sample_bbs.h"
#include "tests/support/e2e/vterm_screen.h"

namespace taviron::e2e {

class DoorOnLine {
 public:
  using Limit = std::chrono::milliseconds;
  static constexpr Limit kPatience{20000};

  // `environment`: NAME=VALUE settings for the door on top of the test's own.
  explicit DoorOnLine(const SampleBbs& bbs, const std::vector<std::string>& environment = {});
  ~DoorOnLine();
  DoorOnLine(const DoorOnLine&) = delete;
  DoorOnLine& operator=(const DoorOnLine&) = delete;

  pid_t Pid() const { return pid_; }
  VtermScreen& Local() { return local_; }
  // Every byte the door sent on the line.
  const std::string& Line() const { return line_; }

  void TypeLocal(std::string_view keys);
  // Types on the line at a person's pace: each key waits for its echo (or
  // for Enter, a pause), since the door drops keys typed ahead.
  bool CallerTypes(std::string_view keys);
  // Writes what the line takes without waiting; how many bytes it took.
  std::size_t Offer(std::string_view bytes);
  // Bytes written into the line that the door has not read from it yet.
  std::size_t LineBacklog() const;
  // The caller's end of the line closes.
  void HangUp();
  // The door has closed its end of the line (seen once the caller's end is
  // no longer held here).
  bool LineClosedByDoor() const { return lineClosed_; }

  bool WaitUntil(const std::function<bool()>& done, Limit limit = kPatience);
  bool WaitForLocal(std::string_view text, Limit limit = kPatience);
  bool WaitForLine(std::string_view text, Limit limit = kPatience);
  // The door's exit code once it has ended, within `limit`.
  std::optional<int> WaitForExit(Limit limit = kPatience);

  // The door's resident and peak resident memory in KiB, from /proc.
  long ResidentKb() const { return StatusKb("VmRSS:"); }
  long PeakResidentKb() const { return StatusKb("VmHWM:"); }
  // The modes of the sysop's terminal as they stand.
  termios ConsoleModes() const;
  // Every byte the door wrote to its console.
  const std::string& ConsoleBytes() const { return consoleBytes_; }

  // Reads both terminals once, waiting at most `waitMs` for something.
  void Pump(int waitMs);

 private:
  long StatusKb(std::string_view field) const;

  VtermScreen local_{VtermScreen::Encoding::Utf8};
  std::string consoleBytes_;
  std::string line_;
  int console_ = -1;
  int lineMaster_ = -1;
  int lineSlave_ = -1;  // held until the door has opened the line
  std::string lineDevice_;
  bool lineClosed_ = false;
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

// Brings the door to a place of the session: the main menu on both
// terminals, then `keys` typed by the caller until the local screen shows
// `shows`. Run it inside ASSERT_NO_FATAL_FAILURE.
void ReachPlace(DoorOnLine& door, std::string_view keys, std::string_view shows);

// Replaces the sample's transfer program with one that reports one file sent
// to the caller in its log, as the real one does, and does nothing else.
void InstallReportingProgram(const SampleBbs& bbs);

// From the menu on the line: item 2 (with nothing selected, a run for the
// uploads), the confirmation answered with Enter, until the menu is back on
// the line after the run. Run it inside ASSERT_NO_FATAL_FAILURE.
void RunTransferFromTheMenu(DoorOnLine& door);

// The sysop still has control: F1 gives the status row, which stood as
// `statusRow`, its next layout, and Alt-H ends the session with exit code 0.
void ExpectSysopEndsTheSession(DoorOnLine& door, const std::string& statusRow);

}  // namespace taviron::e2e
