// Final screens and error screens. Closing the files and the line and
// leaving the process is the runner's part, after these have been drawn.
#include "door/control/session_end.h"

#include <array>
#include <span>
#include <string>
#include <string_view>

#include "door/control/session_log.h"
#include "door/dual_console/console.h"

namespace taviron::control {

namespace {

constexpr std::string_view kReturningAfterEnd = "Returning to BBS..............................";
constexpr std::string_view kReturningAfterError = "Returning to BBS...........................";

std::string_view FinalLine(EndReason reason) {
  switch (reason) {
    case EndReason::NormalEnd:
      return "Session Ended successfully!";
    case EndReason::SysopHangUp:
      return "Terminated by SysOp!";
    case EndReason::TimeLimit:
      return "Time limit exceeded!";
    case EndReason::AfterError:
      break;
  }
  return {};
}

constexpr std::array<std::string_view, 2> kConfigFileLines = {
    "ERROR TAVIRON:   No TAVIRON.CFG was found, or ended because of error",
    "                 in the file!",
};
constexpr std::array<std::string_view, 2> kCallerRecordLines = {
    "ERROR TAVIRON:   No EXITINFO.BBS was found, or ended because of error",
    "                 in the file!",
};
constexpr std::array<std::string_view, 3> kDropFileLines = {
    "ERROR TAVIRON:   No DORINFO<node number>.DEF was found or ended because",
    "                 of error in the file. Check the configuration file and",
    "                 correct the error on the Node line!",
};
constexpr std::array<std::string_view, 5> kModemLines = {
    "ERROR TAVIRON:   Can't open the modem. Check DORINFO<nodenumber>.DEF and",
    "                 look for errors. Also check the modem and look if it's",
    "                 connected properly!",
    "                 If you are running the program on a high baud rate, it",
    "                 won't work, so then lower the baud rate and try again!",
};

// The log line of an error screen: its rows, and what the failure tried.
std::string ErrorScreenLine(const Session& session, std::span<const std::string_view> rows) {
  std::string line = JoinedRows(rows);
  if (!session.failureTried.empty()) line += " (" + session.failureTried + ")";
  return line;
}

}  // namespace

void DrawFinalScreen(Session& session, EndReason reason) {
  if (reason == EndReason::AfterError) return;
  dual_console::SetColour(session, dual_console::kFinalScreen);
  dual_console::ClearBoth(session);
  dual_console::PrintAt(session, 1, 1, FinalLine(reason), dual_console::kSameLine);
  dual_console::PrintAt(session, 2, 1, kReturningAfterEnd, dual_console::kSameLine);
}

namespace {

// The clock check at the end of each PrintAt may find the caller's time used
// up while the error screen is drawn. The error screen is still the last
// thing shown, so it is drawn to its end, and the session then ends after
// the error as it would have.
void PrintOnErrorScreen(Session& session, int row, std::string_view text) {
  try {
    dual_console::PrintAt(session, row, 1, text, dual_console::kSameLine);
  } catch (const SessionEnded& ended) {
    if (ended.reason != EndReason::TimeLimit) throw;
  }
}

}  // namespace

void GeneralErrorScreen(Session& session) {
  struct RowText {
    int row;
    std::string_view text;
  };
  static constexpr RowText kLines[] = {
      {1, "ERROR TAVIRON:   Unrecognizable Error  was located in  either BBS files,"},
      {2, "                 TAVIRON files, or the BBS files with the TAVIRON files."},
      {4, "          SysOp: Contact  KALVOR  Software  and  inform  us  about  your"},
      {5, "                 problem."},
      {7, "           User: Contact your SysOp  and tell him  about the problem and"},
      {8, "                 make him contact us and informus aboud your problem."},
  };
  std::array<std::string_view, std::size(kLines)> rows{};
  for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = kLines[i].text;
  session.platform.log.Write(ErrorScreenLine(session, rows));
  dual_console::SetColour(session, dual_console::kErrorScreen);
  dual_console::ClearBoth(session);
  for (const auto& line : kLines) PrintOnErrorScreen(session, line.row, line.text);
  dual_console::DrainOutput(session);
  session.platform.clock.Sleep(1);
  PrintOnErrorScreen(session, 12, kReturningAfterError);
  EndSession(session, EndReason::AfterError);
}

void StartupErrorScreen(Session& session, FailureMode mode) {
  std::span<const std::string_view> lines = kConfigFileLines;
  switch (mode) {
    case FailureMode::CallerRecordError:
      lines = kCallerRecordLines;
      break;
    case FailureMode::DropFileError:
      lines = kDropFileLines;
      break;
    case FailureMode::ModemError:
      lines = kModemLines;
      break;
    default:
      break;
  }
  session.platform.log.Write(ErrorScreenLine(session, lines));
  // The line is not open yet: the screen is local only.
  dual_console::SetLocalColour(session, dual_console::kErrorScreen);
  session.platform.screen.Clear();
  for (std::string_view line : lines) dual_console::PrintLocal(session, line, true);
  EndSession(session, EndReason::AfterError);
}

void ShowErrorScreen(Session& session, FailureMode mode) {
  switch (mode) {
    case FailureMode::ConfigFileError:
    case FailureMode::CallerRecordError:
    case FailureMode::DropFileError:
    case FailureMode::ModemError:
      StartupErrorScreen(session, mode);
    default:
      // FlagAndContinue never raises, so GeneralError is the only other mode.
      GeneralErrorScreen(session);
  }
}

}  // namespace taviron::control
