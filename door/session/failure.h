// Failure modes and the end of the session. A failing operation calls Fail();
// under FlagAndContinue that raises ReadErrorFlag and returns, so the caller
// goes on with its next step; under every other mode it throws FailureRaised,
// which unwinds to the session runner that shows the mode's error screen.
// EndSession throws SessionEnded, which unwinds to the runner that draws the
// final screen and closes everything. CallerRefused unwinds to the runner,
// which then closes everything without a final screen.
//
// A step puts its mode in force in one of two ways, so that the mode in force
// is read where it changes: FailureModeScope for the steps after which the
// door's ordinary mode, GeneralError, is in force again, and SetFailureMode
// for a mode that stays in force for the steps that follow.
#pragma once

#include <string>
#include <string_view>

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

// Thrown once a caller without ANSI graphics has been told why the door
// cannot run.
struct CallerRefused {};

// Hands a failure to the mode in force. Returns only under FlagAndContinue.
void Fail(Session& session);

// Fail() that first keeps what was tried and why ("PATH: reason"): the
// sysop's log line of the error screen it may lead to carries it.
void FailWith(Session& session, std::string tried);

// Tells the sysop's log of a mistake the door passes over without a word to
// the caller: `what` and, in brackets, what was tried and why.
void LogPassedOver(Session& session, std::string_view what, std::string_view tried);

// Puts `mode` in force from here on.
void SetFailureMode(Session& session, FailureMode mode);

// Puts `mode` in force until the end of the scope, and GeneralError after it.
// A failure that unwinds the scope leaves `mode` in force: it is the mode the
// failure was raised under.
class FailureModeScope {
 public:
  FailureModeScope(Session& session, FailureMode mode);
  ~FailureModeScope();
  FailureModeScope(const FailureModeScope&) = delete;
  FailureModeScope& operator=(const FailureModeScope&) = delete;

 private:
  Session& session_;
  int exceptionsAtStart_;
};

// Ends the session with `reason`; never returns.
[[noreturn]] void EndSession(Session& session, EndReason reason);

}  // namespace taviron
