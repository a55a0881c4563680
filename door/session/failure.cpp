// The one place that knows what a failure does under the mode in force.
#include "door/session/failure.h"

#include <exception>

#include "door/session/session.h"

namespace taviron {

void Fail(Session& session) {
  if (session.failureMode == FailureMode::FlagAndContinue) {
    session.readErrorFlag = true;
    return;
  }
  throw FailureRaised{session.failureMode};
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
  if (std::uncaught_exceptions() == exceptionsAtStart_) {
    session_.failureMode = before_;
  }
}

void EndSession(Session&, EndReason reason) {
  throw SessionEnded{reason};
}

}  // namespace taviron
