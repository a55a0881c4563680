// Calls through the built adapter: the Debian telnet client sees the first
// menu byte for byte as a caller on a separate line does; a client that
// refuses every option is served all the same; nodes are taken one per call
// and released; the one-call mode of inetd; the sysop's start command; the
// address taken said once.
#include <arpa/inet.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/programs/taviron-telnetd/adapter_run.h"
#include "tests/programs/taviron-telnetd/loopback_dial.h"
#include "tests/programs/taviron-telnetd/telnet_caller.h"
#include "tests/support/e2e/sample_bbs.h"

namespace taviron::telnetd_test {
namespace {

namespace fs = std::filesystem;
using e2e::SampleBbs;
using namespace std::chrono_literals;

using namespace std::string_literals;
const std::string kGreeting =
    "\xFF\xFB\x01\xFF\xFB\x03\xFF\xFD\x03\xFF\xFB\x00\xFF\xFD\x00\xFF\xFD\x18"s;

// Reads `fd` until it has been quiet for `quiet` after `ready` holds, or
// 20 s have passed.
std::string ReadUntilQuiet(int fd, const std::function<bool(const std::string&)>& ready,
                           std::chrono::milliseconds quiet = 1500ms) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + 20s;
  auto lastByte = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() < deadline) {
    pollfd in{fd, POLLIN, 0};
    if (::poll(&in, 1, 50) > 0) {
      char buffer[4096];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n <= 0) break;
      got.append(buffer, static_cast<std::size_t>(n));
      lastByte = std::chrono::steady_clock::now();
    } else if (ready(got) && std::chrono::steady_clock::now() - lastByte >= quiet) {
      break;
    }
  }
  return got;
}

bool HasMenu(const std::string& bytes) {
  return bytes.find("Return to BBS") != std::string::npos;
}

// The door as the adapter starts it (no local console), on a bare line: a
// raw pseudo-terminal pair whose slave is COM1. What it sends until it waits
// for the first key.
std::string FirstMenuOnABareLine(const SampleBbs& bbs) {
  int master = -1;
  int slave = -1;
  char name[256];
  termios raw{};
  ::cfmakeraw(&raw);
  if (::openpty(&master, &slave, name, &raw, nullptr) != 0) return {};
  fs::create_symlink(name, bbs.Door() / "COM1");
  const std::string door = (e2e::BuildDirectory() / "taviron").string();
  const std::string directory = bbs.Door().string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::close_range(3, ~0U, 0);
    ::setsid();
    if (::chdir(directory.c_str()) == 0) ::execl(door.c_str(), door.c_str(), nullptr);
    ::_exit(127);
  }
  const std::string bytes = ReadUntilQuiet(master, HasMenu);
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  ::close(master);
  ::close(slave);
  fs::remove(bbs.Door() / "COM1");
  return bytes;
}

// Undoes the doubling of 0xFF in what the adapter sent after its greeting.
std::string Undoubled(const std::string& wire) {
  std::string out;
  for (std::size_t i = 0; i < wire.size(); ++i) {
    out.push_back(wire[i]);
    if (wire[i] == '\xFF' && i + 1 < wire.size() && wire[i + 1] == '\xFF') ++i;
  }
  return out;
}

// What the Debian telnet client shows of the first menu, its terminal type
// being `term`.
std::string FirstMenuThroughTheTelnetClient(const std::vector<std::string>& adapterArguments,
                                            const std::string& term) {
  ListeningAdapter adapter(adapterArguments);
  int terminal = -1;
  termios raw{};
  ::cfmakeraw(&raw);
  winsize size{25, 80, 0, 0};
  const std::string port = std::to_string(adapter.Port());
  const pid_t client = ::forkpty(&terminal, nullptr, &raw, &size);
  if (client == 0) {
    ::setenv("TERM", term.c_str(), 1);
    ::execlp("telnet", "telnet", "127.0.0.1", port.c_str(), nullptr);
    ::_exit(127);
  }
  if (client < 0) return {};
  // The client's own lines end in LF alone on a raw terminal.
  const std::string banner = "Escape character is '^]'.\n";
  const std::string shown = ReadUntilQuiet(terminal, [&](const std::string& bytes) {
    return bytes.find(banner) != std::string::npos && HasMenu(bytes);
  });
  ::kill(client, SIGKILL);
  ::waitpid(client, nullptr, 0);
  ::close(terminal);
  const std::size_t at = shown.find(banner);
  return at == std::string::npos ? "no banner in: " + shown : shown.substr(at + banner.size());
}

std::string HomedAfterEachClear(std::string bytes) {
  const std::string clear = "\x1b[2J";
  for (std::size_t at = bytes.find(clear); at != std::string::npos;
       at = bytes.find(clear, at + clear.size())) {
    bytes.insert(at + clear.size(), "\x1b[H");
  }
  return bytes;
}

// An ANSI-BBS terminal sees the first menu byte for byte as a bare line
// carries it; an xterm the same with its cursor homed after each clear.
TEST(TelnetCalls, TheTelnetClientShowsTheFirstMenuAsABareLineCarriesIt) {
  SampleBbs reference(SampleBbs::Mode::Remote);
  const std::string expected = FirstMenuOnABareLine(reference);
  ASSERT_TRUE(HasMenu(expected)) << expected;
  ASSERT_NE(expected.find("\x1b[2J"), std::string::npos) << "no clear to home after";

  SampleBbs node(SampleBbs::Mode::Remote);
  EXPECT_EQ(FirstMenuThroughTheTelnetClient({node.Door().string()}, "ansi-bbs"), expected);
  SampleBbs second(SampleBbs::Mode::Remote);
  EXPECT_EQ(
      FirstMenuThroughTheTelnetClient({"--charset", "cp437", second.Door().string()}, "xterm"),
      HomedAfterEachClear(expected));
}

TEST(TelnetCalls, AClientThatRefusesEveryOptionIsServedInTextMode) {
  SampleBbs node(SampleBbs::Mode::Remote);
  ListeningAdapter adapter({node.Door().string()});
  TelnetCaller caller(adapter.Port(), TelnetCaller::Options::RefuseAll);
  ASSERT_TRUE(caller.WaitFor("Return to BBS")) << caller.Screen().Dump();
  EXPECT_FALSE(caller.SendsBinary());
  EXPECT_FALSE(caller.ServerSendsBinary());
  // Enter goes out as CR NUL: the door's line editor takes it as one Enter.
  caller.Type("1");
  ASSERT_TRUE(caller.WaitFor("Select area to download from:")) << caller.Screen().Dump();
  ASSERT_TRUE(caller.TypesSlowly("1\r"));
  ASSERT_TRUE(caller.WaitFor("Press Enter on an empty line to save files."))
      << caller.Screen().Dump();
  ASSERT_TRUE(caller.TypesSlowly("\r"));
  ASSERT_TRUE(caller.WaitFor("SELECT THINGS TO DO:")) << caller.Screen().Dump();
  caller.Type("5");
  ASSERT_TRUE(caller.WaitFor("Press <ENTER> to continue.")) << caller.Screen().Dump();
  // The refusals end the negotiation: after the greeting the adapter sent
  // only the door's bytes.
  ASSERT_EQ(caller.Wire().substr(0, kGreeting.size()), kGreeting);
  EXPECT_EQ(Undoubled(caller.Wire().substr(kGreeting.size())), caller.Received());
}

TEST(TelnetCalls, AgreeingClientGetsBinaryBothWays) {
  SampleBbs node(SampleBbs::Mode::Remote);
  ListeningAdapter adapter({node.Door().string()});
  TelnetCaller caller(adapter.Port());
  ASSERT_TRUE(caller.WaitFor("Return to BBS")) << caller.Screen().Dump();
  EXPECT_TRUE(caller.SendsBinary());
  EXPECT_TRUE(caller.ServerSendsBinary());
  EXPECT_EQ(caller.Wire().substr(0, kGreeting.size()), kGreeting);
}

TEST(TelnetCalls, TwoCallsTakeTwoNodesAThirdIsToldAllAreBusyAndAHangUpFreesANode) {
  SampleBbs first(SampleBbs::Mode::Remote);
  SampleBbs second(SampleBbs::Mode::Remote);
  ListeningAdapter adapter({first.Door().string(), second.Door().string()});

  auto one = std::make_unique<TelnetCaller>(adapter.Port());
  ASSERT_TRUE(one->WaitFor("Return to BBS")) << one->Screen().Dump();
  TelnetCaller two(adapter.Port());
  ASSERT_TRUE(two.WaitFor("Return to BBS")) << two.Screen().Dump();
  EXPECT_FALSE(NodeIsFree(first.Door()));
  EXPECT_FALSE(NodeIsFree(second.Door()));
  // Each node's COM1 leads to a line of its own.
  EXPECT_NE(fs::read_symlink(first.Door() / "COM1"), fs::read_symlink(second.Door() / "COM1"));

  TelnetCaller three(adapter.Port());
  ASSERT_TRUE(three.WaitForClose()) << three.Received();
  EXPECT_EQ(three.Received(), "All nodes are busy, please call again later.\r\n");

  // The first caller hangs up: its node is free again and the next call gets it.
  const std::string firstLine = fs::read_symlink(first.Door() / "COM1").string();
  one.reset();
  ASSERT_TRUE(two.WaitUntil([&] { return ProcessesIn(first.Root()).empty(); }, 20s));
  TelnetCaller four(adapter.Port());
  ASSERT_TRUE(four.WaitFor("Return to BBS")) << four.Screen().Dump() << four.Received();
  EXPECT_FALSE(NodeIsFree(first.Door()));
  EXPECT_TRUE(two.Screen().Shows("Return to BBS"));
  EXPECT_FALSE(two.Closed());

  // SIGTERM to the adapter ends both calls as hang-ups, and it.
  EXPECT_EQ(adapter.Stop(), 0);
  EXPECT_TRUE(two.WaitForClose());
  EXPECT_TRUE(four.WaitForClose());
  EXPECT_TRUE(ProcessesIn(first.Root()).empty());
  EXPECT_TRUE(ProcessesIn(second.Root()).empty());
}

TEST(TelnetCalls, OneCallOnStandardInputAndOutputAsInetdHandsIt) {
  SampleBbs node(SampleBbs::Mode::Remote);
  InetdAdapter adapter({node.Door().string()});
  {
    TelnetCaller caller(adapter.TakeCallerEnd(), true, TelnetCaller::Options::Agree);
    ASSERT_TRUE(caller.WaitFor("Return to BBS")) << caller.Screen().Dump();
    // The door's own end: item 7 returns to the BBS, the connection closes
    // after the door's last bytes.
    caller.Type("7");
    ASSERT_TRUE(caller.WaitForClose()) << caller.Screen().Dump();
  }
  EXPECT_EQ(adapter.WaitForExit(20s), 0);
  EXPECT_TRUE(ProcessesIn(node.Root()).empty());
  EXPECT_TRUE(NodeIsFree(node.Door()));
  EXPECT_FALSE(fs::exists(fs::symlink_status(node.Door() / "COM1")));
}

TEST(TelnetCalls, TheStartCommandRunsInTheNodeWithItsNumberAndTheCallersAddress) {
  SampleBbs first(SampleBbs::Mode::Remote);
  SampleBbs second(SampleBbs::Mode::Remote);
  // The caller's address reaches the command only as an environment value.
  ListeningAdapter adapter({"--start",
                            "printf '%s|%s|%s' \"$TAVIRON_NODE\" \"$TAVIRON_PEER\" \"$(pwd)\" "
                            "> started.txt; test -L COM1",
                            first.Door().string(), second.Door().string()});
  TelnetCaller one(adapter.Port());
  ASSERT_TRUE(one.WaitFor("Return to BBS")) << one.Screen().Dump();
  TelnetCaller two(adapter.Port());
  ASSERT_TRUE(two.WaitFor("Return to BBS")) << two.Screen().Dump();
  EXPECT_EQ(e2e::FileBytes(first.Door() / "started.txt"),
            "1|127.0.0.1|" + fs::canonical(first.Door()).string());
  EXPECT_EQ(e2e::FileBytes(second.Door() / "started.txt"),
            "2|127.0.0.1|" + fs::canonical(second.Door()).string());
}

TEST(TelnetCalls, AFailingStartCommandTellsTheCallerTheNodeIsNotAvailable) {
  SampleBbs node(SampleBbs::Mode::Remote);
  ListeningAdapter adapter({"--start", "exit 3", node.Door().string()});
  TelnetCaller caller(adapter.Port());
  ASSERT_TRUE(caller.WaitForClose()) << caller.Received();
  EXPECT_EQ(caller.Received(), "This node is not available now.\r\n");
  EXPECT_TRUE(ProcessesIn(node.Root()).empty());
  // The call's process lets the node go once the connection is closed.
  EXPECT_TRUE(caller.WaitUntil([&] { return NodeIsFree(node.Door()); }, 10s));
}

// Standard output and error on one terminal or one journal: the address
// taken is said once, then the adapter's log lines follow.
TEST(TelnetCalls, ListeningOnIsSaidOnceWhereStandardOutputAndErrorMeet) {
  SampleBbs node(SampleBbs::Mode::Remote);
  int both[2];
  ASSERT_EQ(::pipe2(both, O_CLOEXEC), 0);
  const std::string adapter = Adapter().string();
  const std::string door = node.Door().string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(both[1], 1);
    ::dup2(both[1], 2);
    ::execl(adapter.c_str(), adapter.c_str(), "--listen", "127.0.0.1:0", door.c_str(), nullptr);
    ::_exit(127);
  }
  ::close(both[1]);
  const std::string started = ReadUntilQuiet(
      both[0], [](const std::string& got) { return got.find('\n') != got.npos; }, 300ms);
  ::kill(pid, SIGTERM);
  const std::string all =
      started + ReadUntilQuiet(both[0], [](const std::string&) { return true; });
  ::close(both[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  ASSERT_TRUE(all.starts_with("listening on 127.0.0.1:")) << all;
  EXPECT_EQ(all.find("listening on", 1), std::string::npos) << all;
  EXPECT_NE(all.find("taviron-telnetd: stopped"), std::string::npos) << all;
}

}  // namespace
}  // namespace taviron::telnetd_test
