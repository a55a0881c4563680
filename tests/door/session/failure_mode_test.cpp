// The failure mode in force around FailureModeScope and
// SetStandingFailureMode, and what Fail does under it.
#include <gtest/gtest.h>

#include "door/session/session.h"
#include "tests/support/session_fixtures.h"

namespace taviron {
namespace {

using fixtures::SessionFixture;

// A scope never ends the standing mode, not even the FlagAndContinue that
// a download check leaves; scopes inside scopes unwind in turn.
TEST(FailureModeScope, ModeInsideTheStandingModeBackAfter) {
  // Runs with a standing mode that raises and with the one that merely flags, so the way back
  // cannot depend on a fixed default.
  for (const FailureMode before : {FailureMode::GeneralError, FailureMode::FlagAndContinue}) {
    SessionFixture bench;
    SetStandingFailureMode(bench.s, before);
    {
      const FailureModeScope outer(bench.s, FailureMode::DropFileError);
      EXPECT_EQ(bench.s.failureMode, FailureMode::DropFileError);
      {
        const FailureModeScope inner(bench.s, FailureMode::ModemError);
        EXPECT_EQ(bench.s.failureMode, FailureMode::ModemError);
      }
      // The inner scope returns to the mode of the scope around it, not to the standing mode.
      EXPECT_EQ(bench.s.failureMode, FailureMode::DropFileError);
    }
    EXPECT_EQ(bench.s.failureMode, before);
  }
}

// Unlike a normal exit, leaving a scope through an exception does not restore the earlier mode, so
// whoever catches FailureRaised still finds the mode the failure happened under.
TEST(FailureModeScope, AFailureUnwindingTheScopeLeavesItsModeInForce) {
  SessionFixture bench;
  try {
    const FailureModeScope scope(bench.s, FailureMode::ModemError);
    Fail(bench.s);
    // Needed because a Fail that returned would otherwise leave the try block without a trace.
    ADD_FAILURE() << "Fail returned under ModemError";
  } catch (const FailureRaised& raised) {
    EXPECT_EQ(raised.mode, FailureMode::ModemError);
  }
  EXPECT_EQ(bench.s.failureMode, FailureMode::ModemError);
}

TEST(Fail, FlagsUnderFlagAndContinueAndRaisesTheModeOtherwise) {
  const FailureMode modes[] = {FailureMode::GeneralError, FailureMode::ConfigFileError,
                               FailureMode::CallerRecordError, FailureMode::DropFileError,
                               FailureMode::ModemError};
  for (const FailureMode mode : modes) {
    // A new session for each mode, so a flag set in one round cannot show up in the next.
    SessionFixture bench;
    SetStandingFailureMode(bench.s, mode);
    try {
      Fail(bench.s);
      ADD_FAILURE() << "Fail returned";
    } catch (const FailureRaised& raised) {
      EXPECT_EQ(raised.mode, mode);
    }
    EXPECT_FALSE(bench.s.readErrorFlag);
  }
  SessionFixture bench;
  SetStandingFailureMode(bench.s, FailureMode::FlagAndContinue);
  // Under this mode Fail returns to its caller, and the flag is the sole sign of the failure.
  EXPECT_NO_THROW(Fail(bench.s));
  EXPECT_TRUE(bench.s.readErrorFlag);
}

}  // namespace
}  // namespace taviron
