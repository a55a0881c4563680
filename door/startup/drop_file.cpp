// Reads DORINFO<n>.DEF, opens the caller's line and starts the session.
#include "door/startup/drop_file.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "door/dual_console/console.h"
#include "layers/platform/trim.h"

namespace taviron::startup {

namespace {

constexpr std::size_t kBaudSuffixLength = 5;  // " BAUD" after the speed

std::string DropFilePath(const Session& session) {
  return std::string(platform::TrimEnd(session.config.systemDir)) + "\\DORINFO" +
         std::string(platform::TrimStart(session.config.nodeNumber)) + ".DEF";
}

// The four comma-separated values of the speed line, blanks before each
// value skipped. Values the line lacks are empty; values after the fourth
// are ignored, since the rest of the line is consumed with it.
std::vector<std::string> SplitSpeedLine(std::string_view line) {
  std::vector<std::string> values;
  std::size_t at = 0;
  while (values.size() < 4) {
    while (at < line.size() && line[at] == ' ') ++at;
    const std::size_t comma = std::min(line.find(',', at), line.size());
    values.emplace_back(line.substr(at, comma - at));
    at = comma < line.size() ? comma + 1 : line.size();
  }
  return values;
}

// The whole number of line 12: leading blanks, an optional sign, digits and
// an optional fraction, rounded to the nearest integer (halves to even).
// Nothing when it lies outside the signed 16-bit range.
std::optional<std::int16_t> WholeNumber(std::string_view text) {
  std::size_t at = text.find_first_not_of(' ');
  if (at == std::string_view::npos) return std::int16_t{0};
  bool negative = false;
  if (text[at] == '-' || text[at] == '+') negative = text[at++] == '-';
  double value = 0;
  bool inFraction = false;
  double scale = 1;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !inFraction) {
      inFraction = true;
    } else if (c >= '0' && c <= '9') {
      if (inFraction) {
        scale /= 10;
        value += (c - '0') * scale;
      } else {
        value = value * 10 + (c - '0');
      }
      if (value > 1e6) return std::nullopt;
    } else {
      break;
    }
  }
  const double rounded = std::nearbyint(negative ? -value : value);
  if (rounded < -32768 || rounded > 32767) return std::nullopt;
  return static_cast<std::int16_t>(rounded);
}

// Line settings that begin with "0" (a speed of 0) mean a local session.
bool HasCallerLine(const std::string& lineSettings) {
  return lineSettings.empty() || lineSettings.front() != '0';
}

}  // namespace

void ReadDropFile(Session& session) {
  auto& files = session.platform.files;
  const std::string path = DropFilePath(session);
  auto reader = files.OpenText(path);
  if (!reader) {
    FailWith(session, files.LastFailure());
    return;
  }
  std::vector<std::string> lines;
  while (lines.size() < 12) {
    auto line = reader->ReadLine();
    if (!line) {
      FailWith(session, files.HostPath(path) + ": " + std::to_string(lines.size()) +
                            " lines, a drop file holds 12 or more");
      return;
    }
    lines.push_back(std::move(*line));
  }
  reader.reset();

  session.drop.portName = lines[3];
  const auto minutes = WholeNumber(lines[11]);
  if (minutes) {
    session.clock.minutesAllowed = *minutes;
  } else {
    FailWith(session, files.HostPath(path) + ": line 12, the minutes, \"" + lines[11] +
                          "\" is no number from -32768 to 32767");
  }
  const auto values = SplitSpeedLine(lines[4]);
  const std::string& speedText = values[0];
  if (speedText.size() < kBaudSuffixLength) {
    FailWith(session, files.HostPath(path) + ": line 5, the speed, \"" + lines[4] +
                          "\" is no speed followed by \" BAUD\"");
    return;
  }
  session.drop.lineSettings = speedText.substr(0, speedText.size() - kBaudSuffixLength) + "," +
                              values[1] + "," + values[2] + "," + values[3];
}

void OpenCallerLine(Session& session) {
  const FailureModeScope opening(session, FailureMode::ModemError);
  auto& files = session.platform.files;
  const std::string& settings = session.drop.lineSettings;
  if (HasCallerLine(settings)) {
    const std::string request = session.drop.portName + ":" + settings + ",rs,ds,RB5000";
    if (!session.platform.line.Open(request)) {
      std::string tried = "the line " + session.drop.portName + ":" + settings + " of " +
                          files.HostPath(DropFilePath(session)) + ", lines 4 and 5";
      const std::string why = session.platform.line.LastFailure();
      if (!why.empty()) tried += ": " + why;
      FailWith(session, std::move(tried));
    }
  } else {
    session.platform.line.StayLocal();
  }
}

void StartSession(Session& session, const MenuItems& items) {
  session.platform.screen.ShowCursor(false);
  OpenCallerLine(session);
  session.remoteMode = HasCallerLine(session.drop.lineSettings);
  if (session.remoteMode && !session.caller.ansiGraphics) RefuseWithoutAnsi(session);
  dual_console::Send(session, "\x1b[33;40;0m\r");
  MainMenu(session, items);
}

void RefuseWithoutAnsi(Session& session) {
  const auto sendLine = [&session](std::string_view text) {
    dual_console::Send(session, std::string(text) + std::string(dual_console::kLineEnd));
  };
  dual_console::Send(session, "\f");
  sendLine("Sorry, this program requires ANSI graphics to be abled to run properly.");
  sendLine("If you are running with a newer communication program like Telix,");
  sendLine("TeleMate, Procomm, QModem and the other ones, then read the manual or");
  dual_console::DrainOutput(session);
  sendLine("documentation about running in ANSI Graphics mode.");
  sendLine("If your sysop doesn't uses ANSI Graphics, then he's not abled to run");
  sendLine("this program either...wait, returning to BBS...");
  dual_console::DrainOutput(session);
  session.platform.clock.Sleep(10);
  throw CallerRefused{};
}

}  // namespace taviron::startup
