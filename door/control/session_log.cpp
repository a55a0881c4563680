// Texts of the system log's lines.
#include "door/control/session_log.h"

#include <csignal>
#include <string>

#include "layers/platform/trim.h"

namespace taviron::control {

std::string JoinedRows(std::span<const std::string_view> rows) {
  std::string line;
  for (std::string_view row : rows) {
    const std::string_view text = platform::Trim(row);
    if (text.empty()) continue;
    if (!line.empty()) line += ' ';
    line += text;
  }
  return line;
}

std::string SessionEndLine(EndReason reason) {
  switch (reason) {
    case EndReason::NormalEnd:
      return "Session ended: the caller returned to the BBS";
    case EndReason::SysopHangUp:
      return "Session ended: terminated by the sysop";
    case EndReason::TimeLimit:
      return "Session ended: time limit exceeded";
    case EndReason::AfterError:
      break;
  }
  return "Session ended: after an error";
}

std::string LineGoneLine() {
  return "Session ended: the caller's line is gone (hung up)";
}

std::string HostSignalLine(int signo) {
  switch (signo) {
    case SIGHUP:
      return "Session ended: hang-up signal (SIGHUP) from the host";
    case SIGTERM:
      return "Session ended: termination signal (SIGTERM) from the host";
    case SIGINT:
      return "Session ended: interrupt signal (SIGINT)";
    default:
      return "Session ended: signal " + std::to_string(signo);
  }
}

std::string CallerRefusedLine() {
  return "Session ended: the caller has no ANSI graphics";
}

}  // namespace taviron::control
