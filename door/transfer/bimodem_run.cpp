// One run of the transfer program: the list of files to send, the command
// line, and the accounting from the log lines the run added.
#include "door/transfer/bimodem_run.h"

#include <optional>
#include <string>

#include "door/dual_console/console.h"
#include "door/startup/caller_record.h"
#include "door/transfer/accounting.h"
#include "door/transfer/transfer_log.h"
#include "door/transfer/transfer_rules.h"
#include "layers/platform/trim.h"

namespace taviron::transfer {
namespace {

// The trimmed directory of the DownloadList's area; empty when the list names
// no loaded area.
std::string AreaPath(const Session& session) {
  const int number = session.downloads.areaNumber;
  if (number < 1 || number > static_cast<int>(session.areas.rows.size())) return {};
  return std::string(platform::Trim(session.areas.Area(number).path));
}

// One line per entry: the area path, a backslash and the 12-character name
// field with its padding, ended by CR LF.
std::string TransferList(const Session& session) {
  const std::string path = AreaPath(session);
  std::string list;
  for (int entry = 1; entry <= session.downloads.count; ++entry) {
    list += path + "\\" + FixedField(session.downloads.Entry(entry), 12) + "\r\n";
  }
  return list;
}

// The log as it stands; a missing log has no lines.
std::uint64_t OldLineCount(Session& session) {
  auto log = session.platform.files.OpenText(session.config.biModemLog);
  return log ? CountLogLines(*log) : 0;
}

TransferTally RunTally(Session& session, std::uint64_t oldLines) {
  auto log = session.platform.files.OpenText(session.config.biModemLog);
  return log ? TallyRunLines(*log, oldLines) : TransferTally{};
}

// Runs the transfer program; the sysop's log says why when it could not run.
void RunProgram(Session& session, const std::string& commandLine) {
  const std::string whyNot = session.platform.shell.RunShellCommand(commandLine);
  if (!whyNot.empty()) {
    LogPassedOver(session, "The transfer program could not be run: nothing was moved", whyNot);
  }
}

}  // namespace

void RunBiModemTransfer(Session& session) {
  // A log that does not exist yet is an empty log, whether the caller sends or
  // only receives: the first run on a new system must not end the session.
  const std::uint64_t oldLines = OldLineCount(session);
  auto& files = session.platform.files;
  const std::optional<std::uint64_t> lengthBefore = files.FileLength(session.config.biModemLog);

  dual_console::SetColour(session, dual_console::kTransferStart);
  dual_console::PrintAt(session, 0, 0, "", dual_console::kNewLine);
  dual_console::PrintAt(session, 0, 0, "Start BiModem at your side now...", dual_console::kNewLine);

  const std::string program = session.config.biModemDir + "\\BIMODEM";
  if (session.downloads.count > 0) {
    const std::string listPath = session.config.workDir + "\\TRLIST.TMP";
    // The program is run even without its list; it then sends nothing.
    if (!files.WriteTextFile(listPath, TransferList(session))) {
      LogPassedOver(session, "The transfer list could not be written: no file is sent",
                    files.LastFailure());
      Fail(session);
    }
    RunProgram(session, program + " /U @" + listPath);
    files.Remove(listPath);  // already gone is fine
  } else {
    RunProgram(session, program);
  }
  if (files.FileLength(session.config.biModemLog) == lengthBefore) {
    LogPassedOver(session, "The transfer log did not change during the run: nothing is counted",
                  files.HostPath(session.config.biModemLog) +
                      (lengthBefore ? ": as long as before" : ": No such file or directory"));
  }

  const TransferTally tally = RunTally(session, oldLines);
  ChargeTally(session.caller, session.clock, tally);
  session.platform.log.Write(TallyLine(tally));
  startup::WriteCallerCounters(session);

  // A failure passed over during the run must not reach the next reader.
  session.readErrorFlag = false;
}

}  // namespace taviron::transfer
