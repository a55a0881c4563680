// Failure modes and the end of the session. A failing operation calls Fail();
// under FlagAndContinue that raises ReadErrorFlag and returns, so the caller
// goes on with its next step; under every other mode it throws FailureRaised,
// which unwinds to the session runner that shows the mode's error screen.
// EndSession throws SessionEnded, which unwinds to the runner that draws the
// final screen and closes everything. CallerRefused unwinds to the runner,
// which then closes everything without a final screen.
//
// A step puts its mode in force in one of two ways, so that the mode in force
// is read where it changes. FailureModeScope is a step's own mode: in force
// for the scope, with the mode that stood before it back after it, so that a
// step never ends another's mode. SetStandingFailureMode changes the standing
// mode, the one that stays in force across calls until the next change; only
// three steps do that, each saying so where it does: start-up (GeneralError),
// the download check (FlagAndContinue from its reading of LIMITS.BBS on, left
// standing when it returns) and the loading of the areas (GeneralError at its
// end, which ends what a download check left).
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

// Makes `mode` the standing mode: in force from here on, across calls.
void SetStandingFailureMode(Session& session, FailureMode mode);

// Puts `mode` in force until the end of the scope, and the mode in force
// before it after it. A failure that unwinds the scope leaves `mode` in force:
// it is the mode the failure was raised under.
class FailureModeScope {
 public:
  FailureModeScope(Session& session, FailureMode mode);
  ~FailureModeScope();
  FailureModeScope(const FailureModeScope&) = delete;
  FailureModeScope& operator=(const FailureModeScope&) = delete;

 private:
  Session& session_;
  FailureMode before_;
  int exceptionsAtStart_;
};

// Ends the session with `reason`; never returns.
[[noreturn]] void EndSession(Session& session, EndReason reason);

}  // namespace taviron
