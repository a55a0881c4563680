// Where the transfer program tells the sysop what it does: the progress
// display on the door's local terminal when its standard output is one, or
// the system log (ident "taviron") when the door runs without a terminal.
// Nothing else of the program writes to a terminal.
#pragma once

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "layers/platform/system_log.h"
#include "programs/bimodem/progress_view.h"

namespace taviron::bimodem {

class Reporter {
 public:
  virtual ~Reporter() = default;
  // The state of the run; shown as it changes, at most a few times a second.
  virtual void Progress(const ProgressState& state, bool now) = 0;
  // An error or a notice of the program.
  virtual void Message(std::string_view text) = 0;
  // One file moved whole, as the sysop reads it.
  virtual void FileDone(std::string_view text) = 0;
  // The run is over: the display goes away.
  virtual void Finish() = 0;
  // When a state given to Progress but not yet shown is due to be drawn
  // (by the next Progress call at or after it); nothing when all is shown.
  virtual std::optional<std::chrono::steady_clock::time_point> RedrawDue() const {
    return std::nullopt;
  }
};

// The progress display on `fd`, a terminal.
class TerminalReporter : public Reporter {
 public:
  TerminalReporter(int fd, bool utf8) : fd_(fd), utf8_(utf8) {}
  void Progress(const ProgressState& state, bool now) override;
  void Message(std::string_view text) override;
  void FileDone(std::string_view) override {}
  void Finish() override;
  std::optional<std::chrono::steady_clock::time_point> RedrawDue() const override;

 private:
  void Draw();
  int fd_;
  bool utf8_;
  bool drawn_ = false;
  ProgressState state_;
  ProgressState shown_;  // the state last drawn
  std::chrono::steady_clock::time_point lastDrawn_;
};

// Lines in the system log, one per file and one per message.
class LogReporter : public Reporter {
 public:
  explicit LogReporter(platform::SystemLog& log) : log_(log) {}
  void Progress(const ProgressState&, bool) override {}
  void Message(std::string_view text) override;
  void FileDone(std::string_view text) override;
  void Finish() override {}

 private:
  platform::SystemLog& log_;
};

// The reporter for this run: the display when standard output is a terminal.
std::unique_ptr<Reporter> ReporterForStandardOutput(platform::SystemLog& log);

}  // namespace taviron::bimodem
