// How calls through the built adapter end when things go wrong: the adapter
// killed outright, a caller who redials at once or keeps sending after the
// door has ended, more connections than the adapter serves at once, a start
// command that never ends, a door that ends without a word, and one that
// ignores the hang-up. Each leaves
// no process in the node and the node free.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "tests/programs/taviron-telnetd/adapter_run.h"
#include "tests/programs/taviron-telnetd/loopback_dial.h"
#include "tests/programs/taviron-telnetd/telnet_caller.h"
#include "tests/support/e2e/sample_bbs.h"
#include "tests/support/e2e/stubborn_door.h"

namespace taviron::telnetd_test {
namespace {

namespace fs = std::filesystem;
using e2e::SampleBbs;
using namespace std::chrono_literals;

constexpr char kBusy[] = "All nodes are busy, please call again later.\r\n";
constexpr char kUnavailable[] = "This node is not available now.\r\n";

// Until nothing runs in the node any more and its lock is free.
bool NodeLeftClean(const SampleBbs& node, std::chrono::milliseconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!(ProcessesIn(node.Root()).empty() && NodeIsFree(node.Door()))) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(20ms);
  }
  return true;
}

// The one call process of a listening adapter serving one caller.
pid_t OnlyCall(const ListeningAdapter& adapter) {
  const std::vector<pid_t> calls = CallsOf(adapter.Pid());
  return calls.size() == 1 ? calls.front() : -1;
}

// SIGKILL leaves a process no say in its end. Whichever process of the
// adapter it hits, the door is told as of a hang-up and ends, the caller's
// connection closes and the node is free for the next call.
TEST(TelnetCallEnds, AnAdapterKilledOutrightTakesItsDoorWithIt) {
  enum class Killed { InetdCall, Listener, ListenersCall };
  const struct {
    const char* what;
    Killed killed;
  } cases[] = {
      {"the adapter serving one call on its standard input", Killed::InetdCall},
      {"the listening adapter", Killed::Listener},
      {"the listening adapter's process for the call", Killed::ListenersCall},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SampleBbs node(SampleBbs::Mode::Remote);
    std::unique_ptr<InetdAdapter> inetd;
    std::unique_ptr<ListeningAdapter> listening;
    std::unique_ptr<TelnetCaller> caller;
    if (c.killed == Killed::InetdCall) {
      inetd = std::make_unique<InetdAdapter>(std::vector<std::string>{node.Door().string()});
      caller = std::make_unique<TelnetCaller>(inetd->TakeCallerEnd(), true,
                                              TelnetCaller::Options::Agree);
    } else {
      listening =
          std::make_unique<ListeningAdapter>(std::vector<std::string>{node.Door().string()});
      caller = std::make_unique<TelnetCaller>(listening->Port());
    }
    ASSERT_TRUE(caller->WaitFor("Return to BBS")) << caller->Screen().Dump();
    ASSERT_FALSE(ProcessesIn(node.Root()).empty());
    ASSERT_FALSE(NodeIsFree(node.Door()));

    pid_t victim = inetd ? inetd->Pid() : listening->Pid();
    if (c.killed == Killed::ListenersCall) victim = OnlyCall(*listening);
    ASSERT_GT(victim, 0);
    ASSERT_EQ(::kill(victim, SIGKILL), 0);
    if (inetd) {
      EXPECT_TRUE(inetd->WaitForExit(10s).has_value());
    }

    // Nobody but the killed process held the caller's connection.
    EXPECT_TRUE(caller->WaitForClose(30s));
    EXPECT_TRUE(NodeLeftClean(node)) << ProcessesIn(node.Root()).size() << " processes left";
    if (c.killed == Killed::ListenersCall) {
      // The listener lives on and serves the node again.
      ASSERT_TRUE(Reaped(victim, 10s));
      TelnetCaller next(listening->Port());
      EXPECT_TRUE(next.WaitFor("Return to BBS")) << next.Received();
    }
  }
}

// The door ends (the caller chose to return to the BBS) while the caller's
// client keeps its end of the connection open and goes on sending: the
// node is free at once for a redial, and the lingering close still ends.
TEST(TelnetCallEnds, ACallerWhoKeepsTheLineOpenHoldsNeitherTheNodeNorTheProcess) {
  SampleBbs node(SampleBbs::Mode::Remote);
  ListeningAdapter adapter({node.Door().string()});
  const int kept = Dial(adapter.Port());
  pid_t firstCall = -1;
  {
    TelnetCaller first(::dup(kept), true, TelnetCaller::Options::Agree);
    ASSERT_TRUE(first.WaitFor("Return to BBS")) << first.Screen().Dump();
    firstCall = OnlyCall(adapter);
    ASSERT_GT(firstCall, 0);
    first.Type("7");
    // The adapter's end of the connection is shut: the client has seen the
    // end of the call, but `kept` holds the connection open.
    ASSERT_TRUE(first.WaitForClose()) << first.Screen().Dump();
  }
  // Told busy if the node were still held.
  TelnetCaller second(adapter.Port());
  ASSERT_TRUE(second.WaitFor("Return to BBS")) << second.Received();

  // A byte every 50 ms would keep a close that waits for a quiet line open
  // for ever.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    ::send(kept, "x", 1, MSG_NOSIGNAL | MSG_DONTWAIT);
    second.Pump(50);
    ended = ParentPid(firstCall) != adapter.Pid();
  }
  EXPECT_TRUE(ended) << "the first call's process is still lingering";
  ::close(kept);
  EXPECT_TRUE(second.Screen().Shows("Return to BBS"));
  EXPECT_FALSE(second.Closed());
}

// --max-calls 1 with two nodes: a second connection is told the nodes are
// busy and closed, though a node is free; once the first call has ended,
// calls are served again.
TEST(TelnetCallEnds, ConnectionsBeyondTheCapAreToldBusyAndClosed) {
  SampleBbs first(SampleBbs::Mode::Remote);
  SampleBbs second(SampleBbs::Mode::Remote);
  ListeningAdapter adapter({"--max-calls", "1", first.Door().string(), second.Door().string()});
  auto one = std::make_unique<TelnetCaller>(adapter.Port());
  ASSERT_TRUE(one->WaitFor("Return to BBS")) << one->Screen().Dump();
  const pid_t firstCall = OnlyCall(adapter);
  ASSERT_GT(firstCall, 0);

  for (int attempt = 0; attempt < 3; ++attempt) {
    TelnetCaller over(adapter.Port());
    ASSERT_TRUE(over.WaitForClose()) << over.Received();
    EXPECT_EQ(over.Received(), kBusy);
  }
  EXPECT_TRUE(NodeIsFree(second.Door()));
  EXPECT_TRUE(ProcessesIn(second.Root()).empty());
  EXPECT_EQ(CallsOf(adapter.Pid()).size(), 1u);

  one.reset();
  ASSERT_TRUE(Reaped(firstCall, 30s));
  TelnetCaller next(adapter.Port());
  EXPECT_TRUE(next.WaitFor("Return to BBS")) << next.Received();
}

// A start command past --start-limit is stopped, one that shrugs off
// SIGTERM too, and the caller is told the node is not available.
TEST(TelnetCallEnds, AStartCommandThatHangsIsStoppedAndTheCallerTold) {
  const struct {
    const char* what;
    const char* command;
  } cases[] = {
      {"a command that sleeps", "sleep 600"},
      {"a command that ignores SIGTERM", "trap '' TERM; sleep 600; sleep 600"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SampleBbs node(SampleBbs::Mode::Remote);
    ListeningAdapter adapter({"--start", c.command, "--start-limit", "1", node.Door().string()});
    TelnetCaller caller(adapter.Port());
    ASSERT_TRUE(caller.WaitForClose(60s)) << caller.Received();
    EXPECT_EQ(caller.Received(), kUnavailable);
    EXPECT_TRUE(ProcessesIn(node.Root()).empty());
    EXPECT_TRUE(NodeLeftClean(node));
  }
}

// A door that ends before it sends anything (here it finds no TAVIRON.CFG)
// would leave the caller with a silent hang-up: the adapter says why.
TEST(TelnetCallEnds, ADoorThatEndsWithoutAWordLeavesTheCallerTold) {
  SampleBbs node(SampleBbs::Mode::Remote);
  fs::remove(node.Door() / "TAVIRON.CFG");
  InetdAdapter adapter({node.Door().string()});
  {
    TelnetCaller caller(adapter.TakeCallerEnd(), true, TelnetCaller::Options::Agree);
    ASSERT_TRUE(caller.WaitForClose()) << caller.Received();
    EXPECT_EQ(caller.Received(), kUnavailable);
  }
  EXPECT_EQ(adapter.WaitForExit(20s), 0);
  EXPECT_TRUE(NodeLeftClean(node));
  EXPECT_FALSE(fs::exists(fs::symlink_status(node.Door() / "COM1")));
}

// A door that never reads its line and shrugs off the hang-up: after the
// caller has hung up it gets SIGHUP, SIGTERM 5 s later and then SIGKILL,
// and the node is free again.
TEST(TelnetCallEnds, ADoorThatIgnoresTheHangUpIsStoppedStepByStep) {
  SampleBbs node(SampleBbs::Mode::Remote);
  const e2e::BesideStubbornDoor copy("taviron-telnetd");
  ListeningAdapter adapter({node.Door().string()}, copy.Program());
  auto caller = std::make_unique<TelnetCaller>(adapter.Port());
  ASSERT_TRUE(caller->WaitUntil([&] {
    return caller->Received().find(e2e::kStubbornDoorGreeting) != std::string::npos &&
           e2e::BesideStubbornDoor::DoorPid(node.Door()) > 0;
  })) << caller->Received();
  const pid_t door = e2e::BesideStubbornDoor::DoorPid(node.Door());
  // Keys into a line nobody reads, then the hang-up.
  caller->Type(std::string(4096, 'x'));
  caller->Pump(50);
  caller.reset();

  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (!(e2e::ProcessGone(door) && NodeIsFree(node.Door())) &&
         std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(e2e::ProcessGone(door)) << "the door outlived the hang-up";
  EXPECT_TRUE(NodeIsFree(node.Door()));
  EXPECT_EQ(e2e::BesideStubbornDoor::SignalsNoted(node.Door()), "HUP\nTERM\n");
  EXPECT_TRUE(ProcessesIn(node.Root()).empty());
}

}  // namespace
}  // namespace taviron::telnetd_test
