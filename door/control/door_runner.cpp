// The session runner. Failures and ends of the session arrive here as
// exceptions (see session/failure.h); the runner draws the screen that
// belongs to them and then closes the files and the caller's line.
#include "door/control/door_runner.h"

#include <string>

#include "door/control/session_end.h"
#include "door/control/session_log.h"
#include "door/startup/caller_record.h"
#include "door/startup/config.h"
#include "door/startup/drop_file.h"
#include "layers/platform/clock.h"

namespace taviron::control {

namespace {

// Reads one file under the mode whose error screen names it; the standing
// mode is in force again after it.
void ReadUnder(Session& session, FailureMode mode, void (*read)(Session&)) {
  const FailureModeScope reading(session, mode);
  read(session);
}

// Start-up after the sizing of the tables: GeneralError stands from here on,
// and each file is read under the mode whose error screen names it. Returns
// only if the main menu ever came back.
void StartUp(Session& session, const DoorParts& parts) {
  SetStandingFailureMode(session, FailureMode::GeneralError);
  session.clock.minutesUsed = -1;
  session.platform.screen.SelectPages(0, 0);
  ReadUnder(session, FailureMode::ConfigFileError, startup::ReadDoorConfig);
  ReadUnder(session, FailureMode::CallerRecordError, startup::ReadCallerRecord);
  ReadUnder(session, FailureMode::DropFileError, startup::ReadDropFile);
  StartSession(session, parts.menu);
}

// Sizes the tables; false when that failed. A failure this early, before
// any failure mode is set, ends the session at once.
bool TrySizeTables(Session& session, const DoorParts& parts) {
  if (!parts.sizeTables) return true;
  try {
    parts.sizeTables(session);
  } catch (const FailureRaised&) {
    return false;
  }
  return true;
}

// Runs the session until nothing more is to be shown; the system log's line
// for the way it ended.
std::string RunToTheEnd(Session& session, const DoorParts& parts) {
  const std::string afterError = SessionEndLine(EndReason::AfterError);
  if (!TrySizeTables(session, parts)) return afterError;

  enum class Stage { StartUp, ErrorScreen, FinalScreen };
  Stage stage = Stage::StartUp;
  FailureMode failedUnder = FailureMode::GeneralError;
  EndReason reason = EndReason::NormalEnd;
  bool errorScreenShown = false;
  for (;;) {
    try {
      switch (stage) {
        case Stage::StartUp:
          StartUp(session, parts);
          return SessionEndLine(EndReason::NormalEnd);
        case Stage::ErrorScreen:
          errorScreenShown = true;
          ShowErrorScreen(session, failedUnder);
        case Stage::FinalScreen:
          DrawFinalScreen(session, reason);
          return SessionEndLine(reason);
      }
    } catch (const FailureRaised& failure) {
      // An error screen is the last thing shown: a failure while one is on
      // its way ends the session as it stands.
      if (errorScreenShown) return afterError;
      stage = Stage::ErrorScreen;
      failedUnder = failure.mode;
    } catch (const SessionEnded& ended) {
      // Drawing a final screen may end the session anew (the clock running
      // out inside its PrintAt); the newer reason's screen is drawn instead.
      if (ended.reason == EndReason::AfterError) return afterError;
      stage = Stage::FinalScreen;
      reason = ended.reason;
    } catch (const CallerRefused&) {
      return CallerRefusedLine();
    }
  }
}

void CloseLine(Session& session) {
  // The line is open exactly when the session runs in RemoteMode.
  if (session.remoteMode) session.platform.line.Close();
}

}  // namespace

void StartSession(Session& session, const MenuItems& items) {
  startup::OpenSession(session);
  MainMenu(session, items);
}

void RunSession(Session& session, const DoorParts& parts) {
  try {
    session.platform.log.Write(RunToTheEnd(session, parts));
  } catch (const platform::HostSignalled& signalled) {
    session.platform.log.Write(signalled.lineGone ? LineGoneLine()
                                                  : HostSignalLine(signalled.signo));
    CloseLine(session);
    throw;
  } catch (...) {
    CloseLine(session);
    throw;
  }
  session.platform.files.CloseAll();
  CloseLine(session);
}

void RunDoor(platform::Platform& machine, const DoorParts& parts) {
  Session session(machine);
  RunSession(session, parts);
}

}  // namespace taviron::control
