// The one place that knows what a failure does under the mode in force.
#include "door/session/failure.h"

#include <exception>
#include <string>
#include <utility>

#include "door/session/session.h"

namespace taviron {

// Acts on session.failureMode alone. Callers need their own return after it, because under
// FlagAndContinue control comes back and readErrorFlag stays raised until other code clears it.
void Fail(Session& session) {
  if (session.failureMode == FailureMode::FlagAndContinue) {
    session.readErrorFlag = true;
    return;
  }
  throw FailureRaised{session.failureMode};
}

void FailWith(Session& session, std::string tried) {
  // Stored before Fail, which may throw and never come back here.
  session.failureTried = std::move(tried);
  Fail(session);
}

void LogPassedOver(Session& session, std::string_view what, std::string_view tried) {
  std::string line(what);
  if (!tried.empty()) line += " (" + std::string(tried) + ")";
  session.platform.log.Write(line);
}

void SetStandingFailureMode(Session& session, FailureMode mode) {
  session.failureMode = mode;
}

FailureModeScope::FailureModeScope(Session& session, FailureMode mode)
    : session_(session),
      before_(session.failureMode),
      exceptionsAtStart_(std::uncaught_exceptions()) {
  session_.failureMode = mode;
}

FailureModeScope::~FailureModeScope() {
  // Counts are compared, not tested for zero, so a scope opened during another unwinding still
  // restores: entered at 1, it restores at 1 and leaves its mode at 2.
  if (std::uncaught_exceptions() == exceptionsAtStart_) {
    session_.failureMode = before_;
  }
}

void EndSession(Session&, EndReason reason) {
  throw SessionEnded{reason};
}

}  // namespace taviron
