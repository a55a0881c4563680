// The one place that knows what a failure does under the mode in force.
#include "session/failure.h"

#include "session/session.h"

namespace taviron {

void Fail(Session& session) {
  if (session.failureMode == FailureMode::FlagAndContinue) {
    session.readErrorFlag = true;
    return;
  }
  throw FailureRaised{session.failureMode};
}

void EndSession(Session&, EndReason reason) { throw SessionEnded{reason}; }

}  // namespace taviron
