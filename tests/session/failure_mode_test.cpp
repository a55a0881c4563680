// The failure mode in force around FailureModeScope and SetFailureMode, and
// what Fail does under it.
#include <gtest/gtest.h>

#include "platform/fake/fake_machine.h"
#include "session/session.h"

namespace taviron {
namespace {

// The session is built from the machine's platform, so the machine must be declared first.
struct ModeBench {
  fake::FakeMachine machine;
  Session session{machine.platform};
};

TEST(FailureModeScope, ModeInsideGeneralErrorAfter) {
  for (const FailureMode before : {FailureMode::GeneralError, FailureMode::FlagAndContinue}) {
    ModeBench bench;
    SetFailureMode(bench.session, before);
    {
      const FailureModeScope scope(bench.session, FailureMode::DropFileError);
      EXPECT_EQ(bench.session.failureMode, FailureMode::DropFileError);
    }
    // Leaving the scope sets GeneralError and does not restore the earlier mode: the pass that
    // began with FlagAndContinue shows the difference.
    EXPECT_EQ(bench.session.failureMode, FailureMode::GeneralError);
  }
}

TEST(FailureModeScope, AFailureUnwindingTheScopeLeavesItsModeInForce) {
  ModeBench bench;
  try {
    const FailureModeScope scope(bench.session, FailureMode::ModemError);
    // The throw destroys the scope before the handler runs, so the check after the try sees what
    // unwinding left: ModemError, and not the GeneralError of a normal exit.
    Fail(bench.session);
    ADD_FAILURE() << "Fail returned under ModemError";
  } catch (const FailureRaised& raised) {
    EXPECT_EQ(raised.mode, FailureMode::ModemError);
  }
  EXPECT_EQ(bench.session.failureMode, FailureMode::ModemError);
}

TEST(Fail, FlagsUnderFlagAndContinueAndRaisesTheModeOtherwise) {
  const FailureMode modes[] = {FailureMode::GeneralError, FailureMode::ConfigFileError,
                               FailureMode::CallerRecordError, FailureMode::DropFileError,
                               FailureMode::ModemError};
  for (const FailureMode mode : modes) {
    // A new bench for each mode, so neither a flag nor a mode carries over from the pass before.
    ModeBench bench;
    SetFailureMode(bench.session, mode);
    try {
      Fail(bench.session);
      ADD_FAILURE() << "Fail returned";
    } catch (const FailureRaised& raised) {
      EXPECT_EQ(raised.mode, mode);
    }
    // Raising and flagging exclude each other: a mode that throws leaves readErrorFlag alone,
    // while FlagAndContinue sets it and returns.
    EXPECT_FALSE(bench.session.readErrorFlag);
  }
  ModeBench bench;
  SetFailureMode(bench.session, FailureMode::FlagAndContinue);
  EXPECT_NO_THROW(Fail(bench.session));
  EXPECT_TRUE(bench.session.readErrorFlag);
}

}  // namespace
}  // namespace taviron
