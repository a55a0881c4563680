// The two ways of telling the sysop: the progress display and the system log.
#include "programs/bimodem/reporter.h"

#include <langinfo.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>

#include "layers/platform/linux/files/write_all.h"
#include "layers/process/poll_timeout.h"

namespace taviron::bimodem {

namespace {

using platform::linux_host::WriteAll;

// How long a message stays on the display after the run, to be read.
constexpr auto kMessageHold = std::chrono::seconds(2);
// The fastest the display is redrawn for progress alone.
constexpr auto kRedrawEvery = std::chrono::milliseconds(250);

}  // namespace

void TerminalReporter::Progress(const ProgressState& state, bool now) {
  const std::string message = state_.message;
  state_ = state;
  state_.message = message;
  if (now || std::chrono::steady_clock::now() - lastDrawn_ >= kRedrawEvery) Draw();
}

void TerminalReporter::Message(std::string_view text) {
  state_.message = text;
  Draw();
}

void TerminalReporter::Draw() {
  WriteAll(fd_, DrawProgress(state_, utf8_));
  drawn_ = true;
  shown_ = state_;
  lastDrawn_ = std::chrono::steady_clock::now();
}

std::optional<std::chrono::steady_clock::time_point> TerminalReporter::RedrawDue() const {
  if (!drawn_ || state_ == shown_) return std::nullopt;
  return lastDrawn_ + kRedrawEvery;
}

void TerminalReporter::Finish() {
  if (!drawn_) return;
  if (!state_.message.empty()) {
    // The terminal is watched meanwhile only for going away: once nobody
    // can read the message there is no reason to hold it.
    const auto until = std::chrono::steady_clock::now() + kMessageHold;
    for (int left; (left = process::MillisecondsUntil(until)) > 0;) {
      pollfd terminal{fd_, 0, 0};
      const int ready = ::poll(&terminal, 1, left);
      if (ready < 0 && errno != EINTR) break;
      if (ready > 0) break;  // hung up, or no terminal any more
    }
  }
  WriteAll(fd_, ClearProgress());
  drawn_ = false;
}

void LogReporter::Message(std::string_view text) {
  log_.Write("bimodem: " + std::string(text));
}

void LogReporter::FileDone(std::string_view text) {
  log_.Write("bimodem: " + std::string(text));
}

std::unique_ptr<Reporter> ReporterForStandardOutput(platform::SystemLog& log) {
  if (::isatty(STDOUT_FILENO)) {
    // Started in a process group of its own on the door's terminal, a
    // terminal with "tostop" set would stop this program at its first
    // drawing; with SIGTTOU ignored the drawing goes through.
    ::signal(SIGTTOU, SIG_IGN);
    std::setlocale(LC_CTYPE, "");
    const bool utf8 = std::strcmp(::nl_langinfo(CODESET), "UTF-8") == 0;
    return std::make_unique<TerminalReporter>(STDOUT_FILENO, utf8);
  }
  return std::make_unique<LogReporter>(log);
}

}  // namespace taviron::bimodem
