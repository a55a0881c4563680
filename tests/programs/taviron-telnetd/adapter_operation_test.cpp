// The adapter as a sysop runs it: the door's mistakes and each node's faults
// in its standard error, a wrong command line refused, a hostile client
// served in bounded memory without a spin, and root given up after binding.
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/programs/taviron-telnetd/adapter_run.h"
#include "tests/programs/taviron-telnetd/loopback_dial.h"
#include "tests/programs/taviron-telnetd/telnet_caller.h"
#include "tests/support/e2e/pty_process.h"
#include "tests/support/e2e/sample_bbs.h"

namespace taviron::telnetd_test {
namespace {

namespace fs = std::filesystem;
using e2e::SampleBbs;
using namespace std::chrono_literals;

// The door's log lines reach the adapter's standard error after the node,
// naming the file the door tried; the caller's side is as before.
TEST(AdapterOperation, TheDoorsMistakesShowInTheAdaptersStandardErrorWithTheirPaths) {
  SampleBbs first(SampleBbs::Mode::Remote);
  SampleBbs second(SampleBbs::Mode::Remote);
  fs::remove(second.DriveC() / "BBS" / "EXITINFO.BBS");
  const fs::path errors = second.Root() / "adapter.err";
  ListeningAdapter adapter({first.Door().string(), second.Door().string()}, Adapter(), errors);
  TelnetCaller one(adapter.Port());
  ASSERT_TRUE(one.WaitFor("Return to BBS")) << one.Screen().Dump();
  TelnetCaller two(adapter.Port());
  ASSERT_TRUE(two.WaitForClose()) << two.Received();
  const std::string expected =
      "taviron-telnetd: node 2: ERROR TAVIRON:   No EXITINFO.BBS was found, or ended because of "
      "error in the file! (" +
      (second.Door() / "drive_c" / "BBS" / "EXITINFO.BBS").string() +
      ": No such file or directory)\n"
      "taviron-telnetd: node 2: Session ended: after an error\n";
  ASSERT_TRUE(two.WaitUntil(
      [&] { return e2e::FileBytes(errors).find(expected) != std::string::npos; }, 10s))
      << e2e::FileBytes(errors);
  // The first node's door has logged nothing: it waits at its menu. (The
  // adapter's own check at its start says the node is sound.)
  const std::string text = e2e::FileBytes(errors);
  const std::string sound =
      "taviron-telnetd: node 1: checked " + first.Door().string() + ": nothing wrong\n";
  const std::size_t soundAt = text.find(sound);
  EXPECT_NE(soundAt, std::string::npos) << text;
  std::string rest = text;
  if (soundAt != std::string::npos) rest.erase(soundAt, sound.size());
  EXPECT_EQ(rest.find("taviron-telnetd: node 1: "), std::string::npos) << text;
}

// At its start the adapter checks each node as taviron-check does and logs
// each fault after the node; it serves every node all the same. Caller files
// are no fault when a start command writes them per call.
TEST(AdapterOperation, EachNodesFaultsAreLoggedAtTheStartAndTheNodesStillServe) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    bool recordFault;  // the missing caller record of node 2 is logged
  };
  const Case cases[] = {{"without a start command", {}, true},
                        {"with a start command", {"--start", "true"}, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SampleBbs first(SampleBbs::Mode::Remote);
    SampleBbs second(SampleBbs::Mode::Remote);
    fs::remove(first.DriveC() / "BBS" / "LIMITS.BBS");
    fs::remove(second.DriveC() / "BBS" / "EXITINFO.BBS");
    const fs::path errors = first.Root() / "adapter.err";
    std::vector<std::string> arguments = c.options;
    arguments.push_back(first.Door().string());
    arguments.push_back(second.Door().string());
    ListeningAdapter adapter(arguments, Adapter(), errors);
    TelnetCaller one(adapter.Port());
    ASSERT_TRUE(one.WaitFor("Return to BBS")) << one.Screen().Dump();
    // The last node's summary ends the check.
    ASSERT_TRUE(one.WaitUntil(
        [&] { return e2e::FileBytes(errors).find("node 2: checked ") != std::string::npos; }, 10s))
        << e2e::FileBytes(errors);
    const std::string text = e2e::FileBytes(errors);
    const std::string limits = "taviron-telnetd: node 1: FAIL  " +
                               (first.Door() / "drive_c" / "BBS" / "LIMITS.BBS").string() +
                               ": the ratio factors cannot be read (No such file or directory)";
    const std::string record = "taviron-telnetd: node 2: FAIL  " +
                               (second.Door() / "drive_c" / "BBS" / "EXITINFO.BBS").string() +
                               ": the caller record cannot be read (No such file or directory)";
    const std::size_t limitsAt = text.find(limits);
    EXPECT_NE(limitsAt, std::string::npos) << text;
    EXPECT_EQ(text.find(record) != std::string::npos, c.recordFault) << text;
    // Nothing else was wrong: every fault logged is one of these two.
    std::size_t faults = 0;
    for (std::size_t at = text.find(": FAIL  "); at != std::string::npos;
         at = text.find(": FAIL  ", at + 1))
      ++faults;
    EXPECT_EQ(faults, c.recordFault ? 2u : 1u) << text;
    EXPECT_NE(
        text.find("taviron-telnetd: node 1: checked " + first.Door().string() +
                  ": 1 fault (taviron-check " + first.Door().string() + " shows every check)\n"),
        std::string::npos)
        << text;
    EXPECT_NE(text.find("taviron-telnetd: node 2: checked " + second.Door().string() +
                        (c.recordFault ? ": 1 fault" : ": nothing wrong")),
              std::string::npos)
        << text;
  }
}

TEST(AdapterOperation, AWrongCommandLineIsRefusedWithItsExitCode) {
  SampleBbs node(SampleBbs::Mode::Remote);
  const std::string adapter = Adapter().string();
  const std::string door = node.Door().string();
  struct Case {
    std::vector<std::string> arguments;
    int exitCode;
  };
  const std::vector<Case> cases = {
      {{adapter}, 2},                                       // no node
      {{adapter, "--bogus", door}, 2},                      // unknown option
      {{adapter, (node.Root() / "missing").string()}, 2},   // no such directory
      {{adapter, door, "--start"}, 2},                      // option without its value
      {{adapter, "--listen", "no-port-here", door}, 1},     // address without a port
      {{adapter, "--listen", "256.1.1.1:23", door}, 1},     // no such address
      {{adapter, "--listen", "127.0.0.1:99999", door}, 1},  // no such port
      {{adapter, "--max-calls", "0", door}, 2},             // no call at all
      {{adapter, "--start-limit", "soon", door}, 2},        // no number
      {{adapter, "--charset", "latin1", door}, 2},          // no such character set
      {{adapter, "--charset=UTF-8", door}, 2},              // the names are lower case
      {{adapter, "--version"}, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(e2e::RunToEnd(c.arguments), c.exitCode) << c.arguments.back();
  }
  EXPECT_TRUE(ProcessesIn(node.Root()).empty());
}

long StatusKb(pid_t pid, const std::string& field) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(field.size()));
  }
  return -1;
}

long CpuTicks(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  long ticks = 0;
  // Fields 14 and 15 (user and system time); the state is field 3.
  for (int at = 3; at <= 15 && fields >> field; ++at) {
    if (at >= 14) ticks += std::stol(field);
  }
  return ticks;
}

// Writes everything, pumping the caller so that neither side stalls.
void Flood(TelnetCaller& caller, int socket, const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t put = ::send(socket, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (put > 0) at += static_cast<std::size_t>(put);
    caller.Pump(put > 0 ? 0 : 20);
  }
}

TEST(AdapterOperation, AHostileClientIsServedInBoundedMemoryWithoutASpin) {
  SampleBbs node(SampleBbs::Mode::Remote);
  ListeningAdapter adapter({node.Door().string()});
  // The caller's raw socket is written directly, around its telnet client.
  const int socket = Dial(adapter.Port());
  TelnetCaller caller(socket, true, TelnetCaller::Options::Agree);
  ASSERT_TRUE(caller.WaitFor("Return to BBS")) << caller.Screen().Dump();
  std::vector<pid_t> calls;
  for (pid_t pid : Descendants(adapter.Pid())) {
    if (ParentPid(pid) == adapter.Pid()) calls.push_back(pid);
  }
  ASSERT_EQ(calls.size(), 1u);
  const pid_t call = calls.front();
  const long residentBefore = StatusKb(call, "VmRSS:");

  // An endless subnegotiation, a million IAC bytes inside it, then its end,
  // then a million IAC bytes as data and garbage commands.
  std::string hostile = "\xFF\xFA\x18";
  hostile += std::string(2 << 20, 'x');
  hostile += std::string(1 << 20, '\xFF');
  hostile += "\xFF\xF0";
  hostile += std::string(1 << 20, '\xFF');
  for (int i = 0; i < 100000; ++i) hostile += "\xFF\xFA\x01\xFF\x07\xFF\xF9\xFF\xFB";
  Flood(caller, socket, hostile);
  caller.Pump(500);

  // The peak the call's process reached stays far below what it was sent.
  const long peak = StatusKb(call, "VmHWM:");
  EXPECT_LT(peak - residentBefore, 4 * 1024) << "KiB above the resident size before";
  // Idle again once the door has taken what reached it (a slow door, as
  // under a sanitizer on a busy machine, keeps the relay at work a while):
  // a whole second comes in which the call's process spends no CPU. A
  // process that spins never has one.
  bool quiet = false;
  for (int second = 0; second < 60 && !quiet; ++second) {
    const long ticksBefore = CpuTicks(call);
    caller.WaitUntil([] { return false; }, 1000ms);
    quiet = CpuTicks(call) - ticksBefore <= 1;
  }
  EXPECT_TRUE(quiet) << "the call's process never went idle";
  // And the call goes on.
  caller.Type("\xFF\xF0\r5");
  EXPECT_TRUE(caller.WaitFor("Press <ENTER> to continue.", 60s)) << caller.Screen().Dump();
}

// The user ids of a running process: real, effective, saved, file system.
std::string UserIds(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(status, line))
    if (line.starts_with("Uid:")) return line.substr(4);
  return "";
}

// Started as root, --listen binds and then becomes the user named: the
// adapter and every door it starts run as that user and nothing as root.
TEST(AdapterOperation, ListenWithUserGivesUpRootAfterBinding) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to become another user";
  const passwd* nobody = ::getpwnam("nobody");
  if (nobody == nullptr) GTEST_SKIP() << "no user nobody here";
  SampleBbs node(SampleBbs::Mode::Remote);
  for (const auto& entry : fs::recursive_directory_iterator(node.Root()))
    ASSERT_EQ(::lchown(entry.path().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  ASSERT_EQ(::chown(node.Root().c_str(), nobody->pw_uid, nobody->pw_gid), 0);
  const std::string ids = "\t" + std::to_string(nobody->pw_uid);
  const std::string all = ids + ids + ids + ids;

  ListeningAdapter adapter({"--user", "nobody", node.Door().string()});
  EXPECT_EQ(UserIds(adapter.Pid()), all);
  TelnetCaller caller(adapter.Port());
  ASSERT_TRUE(caller.WaitFor("Return to BBS")) << caller.Screen().Dump();
  const std::vector<pid_t> doors = ProcessesIn(node.Root());
  ASSERT_FALSE(doors.empty());
  for (const pid_t door : doors) EXPECT_EQ(UserIds(door), all) << door;
  caller.Type("7");
  EXPECT_TRUE(caller.WaitForClose()) << caller.Screen().Dump();
}

TEST(AdapterOperation, UserIsRefusedWithoutListenOrForAUserThatIsNone) {
  SampleBbs node(SampleBbs::Mode::Remote);
  const std::string door = node.Door().string();
  struct Case {
    std::string arguments;
    std::string said;
  };
  const Case cases[] = {
      {"--user nobody " + door,
       "taviron-telnetd: --user is for --listen and --web; inetd and systemd start the adapter "
       "as the user they name"},
      {"--listen 127.0.0.1:0 --user no-such-user-here " + door,
       "taviron-telnetd: --user no-such-user-here: no such user"},
  };
  for (const Case& c : cases) {
    const std::string command = Adapter().string() + " " + c.arguments + " 2>&1 </dev/null";
    FILE* run = ::popen(command.c_str(), "r");
    ASSERT_NE(run, nullptr);
    std::string said;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, run) != nullptr) said += buffer;
    const int status = ::pclose(run);
    EXPECT_NE(WEXITSTATUS(status), 0) << c.arguments;
    EXPECT_EQ(said.substr(0, said.find('\n')), c.said) << said;
  }
}

}  // namespace
}  // namespace taviron::telnetd_test
