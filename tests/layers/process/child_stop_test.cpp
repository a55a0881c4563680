// Stopping a run: the escalation's order, everything the program left
// behind (a grandchild in a session of its own included), a program that
// never reads its line or whose output nobody reads, and the owner that
// stops what it still holds whichever way its scope is left.
#include <fcntl.h>

#include <stdexcept>

#include "tests/layers/process/process_fixture.h"

namespace taviron::process {
namespace {

// Each signal the script sees is written down; it ignores them all.
constexpr const char* kIgnoresHangUpAndTerminate =
    "trap 'echo HUP >> got' HUP\n"
    "trap 'echo TERM >> got' TERM\n"
    "echo $$ > pids\n"
    "while :; do sleep 0.05; done\n";

TEST_F(ProcessTest, AProgramThatIgnoresHangUpAndTerminateIsKilledAfterBoth) {
  ChildProcess child = Start(Script(kIgnoresHangUpAndTerminate));
  ASSERT_EQ(AwaitPids("pids", 1).size(), 1u);
  const int status = child.Stop(kQuickSteps);
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_EQ(Read("got"), "HUP\nTERM\n");
  EXPECT_TRUE(child.Done());
  EXPECT_TRUE(NoChildren());
}

// The same order for a loop that keeps working while the program ends; a
// first signal of SIGTERM is not sent twice.
TEST_F(ProcessTest, AStopStepByStepSendsEachSignalOnceInTurn) {
  ChildProcess child = Start(Script(kIgnoresHangUpAndTerminate));
  ASSERT_EQ(AwaitPids("pids", 1).size(), 1u);
  child.BeginStop({SIGTERM, std::chrono::milliseconds(0), std::chrono::milliseconds(300)});
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while (!child.Ended() && Clock::now() < deadline) {
    child.Wait({.deadline = Clock::now() + std::chrono::milliseconds(20)});
    child.AdvanceStop();
  }
  const int status = child.WaitForExit();
  ASSERT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGKILL);
  EXPECT_EQ(Read("got"), "TERM\n");
}

// A grandchild that ignores SIGHUP, and one that left the group for a
// session of its own and ignores SIGTERM too, stay behind a program that
// ends at once: both are stopped and reaped.
constexpr const char* kLeavesTwoBehind =
    "(trap '' HUP; exec sleep 1000) &\n"
    "echo $! > pids\n"
    "setsid sh -c 'trap \"\" HUP TERM; echo $$ >> pids; exec sleep 1000' &\n"
    "while [ $(wc -l < pids) -lt 2 ]; do sleep 0.01; done\n";

TEST_F(ProcessTest, WhatTheProgramLeavesBehindIsStoppedWithIt) {
  ChildSetup setup = Script(kLeavesTwoBehind);
  setup.adoptOrphans = true;
  ChildProcess child = Start(setup);
  EXPECT_EQ(child.Wait({}), WaitEnd::Ended);
  EXPECT_EQ(ExitCode(child.Stop(kQuickSteps)), 0);
  const std::vector<pid_t> left = Pids("pids");
  ASSERT_EQ(left.size(), 2u);
  for (pid_t pid : left) EXPECT_TRUE(Gone(pid)) << pid;
  EXPECT_TRUE(NoChildren());
}

// A program that never reads its line: the line's hang-up ends the wait,
// and the stop ends the program.
TEST_F(ProcessTest, AHangUpOfTheLineEndsTheWaitForAProgramThatNeverReadsIt) {
  int line[2];
  ASSERT_EQ(::pipe2(line, O_CLOEXEC), 0);
  ChildSetup setup = Script("trap '' HUP\necho $$ > pids\nwhile :; do sleep 1; done\n");
  setup.standardInput = line[0];
  ChildProcess child = Start(setup);
  ASSERT_EQ(AwaitPids("pids", 1).size(), 1u);
  const int watched[] = {-1, line[0]};
  EXPECT_EQ(child.Wait({.hangUps = watched, .deadline = Clock::now() + std::chrono::seconds(1)}),
            WaitEnd::TimedOut);
  ::close(line[1]);
  EXPECT_EQ(child.Wait({.hangUps = watched}), WaitEnd::HungUp);
  const int status = child.Stop(kQuickSteps);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_TRUE(Gone(Pids("pids")[0]));
  ::close(line[0]);
}

// A program that writes its last words on SIGHUP to a line nobody reads
// would block there until SIGKILL; drained, it ends by itself.
TEST_F(ProcessTest, WhatTheRunWritesWhileItStopsIsDrained) {
  int line[2];
  ASSERT_EQ(::pipe2(line, O_CLOEXEC | O_NONBLOCK), 0);
  ChildSetup setup = Script(
      "trap 'head -c 1000000 /dev/zero; exit 0' HUP\n"
      "echo $$ > pids\n"
      "while :; do sleep 0.05; done\n");
  setup.standardOutput = line[1];
  ChildProcess child = Start(setup);
  ::close(line[1]);
  ASSERT_EQ(AwaitPids("pids", 1).size(), 1u);
  EXPECT_EQ(ExitCode(child.Stop(kQuickSteps, line[0])), 0);
  ::close(line[0]);
}

// The owner stops and reaps what it holds when its scope is left, by an
// exception too; a moved-from owner holds nothing.
TEST_F(ProcessTest, TheOwnerStopsItsRunWhenItsScopeIsLeft) {
  ChildSetup setup = Script("trap '' HUP\necho $$ > pids\nwhile :; do sleep 1; done\n");
  try {
    ChildProcess first = Start(setup);
    first.SetEscalation(kQuickSteps);
    ChildProcess owner = std::move(first);
    EXPECT_FALSE(first.Started());
    ASSERT_EQ(AwaitPids("pids", 1).size(), 1u);
    throw std::runtime_error("leaves the scope");
  } catch (const std::runtime_error&) {
  }
  ASSERT_EQ(Pids("pids").size(), 1u);
  EXPECT_TRUE(Gone(Pids("pids")[0]));
  EXPECT_TRUE(NoChildren());
}

}  // namespace
}  // namespace taviron::process
