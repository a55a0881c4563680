// Failure modes and the end of the session. A failing operation calls Fail();
// under FlagAndContinue that raises ReadErrorFlag and returns, so the caller
// goes on with its next step; under every other mode it throws FailureRaised,
// which unwinds to the session runner that shows the mode's error screen.
// EndSession throws SessionEnded, which unwinds to the runner that draws the
// final screen and closes everything.
#pragma once

namespace taviron {

struct Session;

enum class FailureMode {
  GeneralError,
  ConfigFileError,
  CallerRecordError,
  DropFileError,
  ModemError,
  FlagAndContinue,
};

enum class EndReason : int {
  NormalEnd = 0,
  SysopHangUp = -1,
  TimeLimit = -2,
  AfterError = 10,
};

struct FailureRaised {
  FailureMode mode;
};

struct SessionEnded {
  EndReason reason;
};

// Hands a failure to the mode in force. Returns only under FlagAndContinue.
void Fail(Session& session);

// Ends the session with `reason`; never returns.
[[noreturn]] void EndSession(Session& session, EndReason reason);

}  // namespace taviron
