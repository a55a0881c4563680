// Reads DORINFO<n>.DEF, opens the caller's line and applies the ANSI
// requirement.
#include "door/startup/drop_file.h"

#include <string>
#include <utility>
#include <vector>

#include "door/dual_console/console.h"
#include "layers/node_check/caller_files.h"
#include "layers/platform/trim.h"

namespace taviron::startup {

namespace {

// Turns the node's drop file into port, line settings and minutes, then opens the line or stays
// local. ReadDropFile has to run before OpenSession, which judges remote or local from the stored
// settings, and both need systemDir and nodeNumber from the configuration.
std::string DropFilePath(const Session& session) {
  return std::string(platform::TrimEnd(session.config.systemDir)) + "\\" +
         node_check::DropFileName(session.config.nodeNumber);
}

// Line settings that begin with "0" (a speed of 0) mean a local session.
bool HasCallerLine(const std::string& lineSettings) {
  // Empty settings count as a caller's line, and testing for them first keeps front() off an empty
  // string. "2400,N,8,1" gives true, "0,N,8,1" false.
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
  // A shorter file just ends the loop early; DropFileFault then judges whatever lines were
  // collected.
  while (lines.size() < node_check::kDropFileLines) {
    auto line = reader->ReadLine();
    if (!line) break;
    lines.push_back(std::move(*line));
  }
  reader.reset();
  if (const auto fault = node_check::DropFileFault(lines)) {
    FailWith(session, files.HostPath(path) + ": " + *fault);
    // Reached only under FlagAndContinue; the session then keeps its earlier port, settings and
    // minutes.
    return;
  }
  session.drop.portName = lines[3];
  session.clock.minutesAllowed = *node_check::DropFileWholeNumber(lines[11]);
  session.drop.lineSettings = *node_check::LineSettings(lines[4]);
}

void OpenCallerLine(Session& session) {
  // ModemError never lets Fail return, so a failed opening leaves this function by exception with
  // that mode still in force.
  const FailureModeScope opening(session, FailureMode::ModemError);
  auto& files = session.platform.files;
  const std::string& settings = session.drop.lineSettings;
  if (HasCallerLine(settings)) {
    // COM1 with 2400,N,8,1 gives "COM1:2400,N,8,1,rs,ds,RB5000".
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

void OpenSession(Session& session) {
  session.platform.screen.ShowCursor(false);
  OpenCallerLine(session);
  // Set only once the opening has succeeded; a failure has already thrown past this line.
  session.remoteMode = HasCallerLine(session.drop.lineSettings);
  // A local session goes on without ANSI graphics. The refusal throws, so a refused caller never
  // gets the greeting below.
  if (session.remoteMode && !session.caller.ansiGraphics) RefuseWithoutAnsi(session);
  dual_console::Send(session, "\x1b[33;40;0m\r");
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
  // Drained before the throw, because the runner that catches it closes everything.
  dual_console::DrainOutput(session);
  session.platform.clock.Sleep(10);
  throw CallerRefused{};
}

}  // namespace taviron::startup
