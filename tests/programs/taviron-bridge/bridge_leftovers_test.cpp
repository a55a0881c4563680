// What the built bridge hands on and leaves behind: the door gets no
// descriptor of the host's but its line, the COM1 entry goes when the door
// ends however it ends, a bridge killed outright takes its door with it, a
// second call on the same door directory is refused
// while a door runs there, and a DOOR32.SYS that says "local" is served on
// the socket the host put on standard input, or refused with nothing written
// when there is no line at all.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/programs/taviron-bridge/bridge_host_run.h"
#include "tests/programs/taviron-bridge/host_drop_files.h"
#include "tests/support/e2e/stubborn_door.h"

namespace taviron::bridge_test {
namespace {

// DOOR32.SYS of a caller named as the sample's own, with comm type `comm`
// and socket handle `handle`.
std::string Door32(const std::string& comm, const std::string& handle) {
  return Lines(
      {comm, handle, "115200", "Some BBS", "1", "Martin Eklund", "MARTIN", "50", "60", "1", "1"},
      "\r\n");
}

// The children of `parent` that are still running.
std::vector<pid_t> ChildrenOf(pid_t parent) {
  std::vector<pid_t> children;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::ifstream stat(entry.path() / "stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    char state = 0;
    int itsParent = 0;
    if (close != std::string::npos &&
        std::sscanf(text.c_str() + close + 1, " %c %d", &state, &itsParent) == 2 &&
        itsParent == parent && state != 'Z') {
      children.push_back(std::stoi(name));
    }
  }
  return children;
}

// What each open descriptor of `pid` leads to ("socket:[123]", a path, ...).
std::set<std::string> DescriptorTargets(pid_t pid) {
  std::set<std::string> targets;
  std::error_code failed;
  for (const fs::directory_entry& entry :
       fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd", failed)) {
    const fs::path target = fs::read_symlink(entry.path(), failed);
    if (!failed) targets.insert(target.string());
  }
  return targets;
}

std::string TargetOf(pid_t pid, int fd) {
  std::error_code failed;
  return fs::read_symlink("/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd), failed)
      .string();
}

bool LockIsFree(const fs::path& doorDir) {
  const int fd = ::open((doorDir / "taviron-telnetd.lock").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return true;
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

// What a host like WWIV leaves open when it starts a door: its listening
// socket, a node file and a pipe, none of them close-on-exec in the child.
struct HostDescriptors {
  explicit HostDescriptors(const fs::path& hostDir) {
    listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::listen(listener, 4);
    nodeFile = ::open((hostDir / "NODE1.DAT").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ::pipe2(pipe, O_CLOEXEC);
  }
  ~HostDescriptors() {
    for (const int fd : All()) ::close(fd);
  }
  std::vector<int> All() const { return {listener, nodeFile, pipe[0], pipe[1]}; }

  int listener = -1;
  int nodeFile = -1;
  int pipe[2] = {-1, -1};
};

TEST(BridgeLeftovers, TheDoorGetsNoDescriptorOfTheHostsButItsLine) {
  const struct {
    const char* what;
    HostStart::Line line;
    const char* dropName;
    std::string dropText;
  } cases[] = {
      {"a native door on the host's terminal", HostStart::Line::Pseudoterminal, "DOOR32.SYS",
       Door32("1", "0")},
      {"a socket door", HostStart::Line::SocketDescriptor, "DOOR32.SYS", Door32("2", "40")},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostedBbs bbs;
    const fs::path dropFile = bbs.Host() / c.dropName;
    WriteFile(dropFile, c.dropText);
    const HostDescriptors host(bbs.Host());
    std::set<std::string> hosts;
    for (const int fd : host.All()) {
      ASSERT_GE(fd, 0);
      hosts.insert(TargetOf(::getpid(), fd));
    }
    // The socket's number is above those the test's own descriptors get.
    HostStart start{c.line, 40, {"--dropfile", dropFile.string(), bbs.Door().string()}};
    start.leftOpen = host.All();
    BridgeRun run(start);
    ASSERT_TRUE(run.WaitForCaller("Return to BBS")) << run.Caller().Screen().Dump();
    // The bridge itself got them, as the host left them (else this test
    // would show nothing).
    const std::set<std::string> bridges = DescriptorTargets(run.Pid());
    for (const std::string& target : hosts) EXPECT_EQ(bridges.count(target), 1u) << target;
    if (c.line == HostStart::Line::SocketDescriptor) hosts.insert(TargetOf(run.Pid(), 40));

    const std::vector<pid_t> doors = ChildrenOf(run.Pid());
    ASSERT_EQ(doors.size(), 1u);
    const std::set<std::string> doorHolds = DescriptorTargets(doors.front());
    const std::string line = fs::read_symlink(bbs.Door() / "COM1").string();
    EXPECT_EQ(doorHolds.count(line), 1u) << "the door does not hold its line " << line;
    for (const std::string& target : doorHolds) {
      EXPECT_EQ(hosts.count(target), 0u) << "the door holds the host's " << target;
    }
    run.Caller().Type("7");
    EXPECT_EQ(run.WaitForExit(), 0);
  }
}

// The host's hang-up and its request to end: the door ends, and COM1 names
// no pseudo-terminal that the system may give to another program later.
TEST(BridgeLeftovers, TheCom1EntryGoesWhenTheHostEndsTheCall) {
  const struct {
    const char* what;
    HostStart::Line line;
    std::string dropText;
    int signo;
  } cases[] = {
      {"a hang-up on the host's terminal", HostStart::Line::Pseudoterminal, Door32("1", "0"),
       SIGHUP},
      {"a hang-up on a socket", HostStart::Line::SocketDescriptor, Door32("2", "5"), SIGHUP},
      {"an end asked for on a socket", HostStart::Line::SocketDescriptor, Door32("2", "5"),
       SIGTERM},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HostedBbs bbs;
    const fs::path dropFile = bbs.Host() / "DOOR32.SYS";
    WriteFile(dropFile, c.dropText);
    BridgeRun run({c.line, 5, {"--dropfile", dropFile.string(), bbs.Door().string()}});
    ASSERT_TRUE(run.WaitForCaller("Return to BBS")) << run.Caller().Screen().Dump();
    ASSERT_TRUE(fs::is_symlink(bbs.Door() / "COM1"));
    ASSERT_EQ(::kill(run.Pid(), c.signo), 0);
    EXPECT_EQ(run.WaitForExit(), 0);
    EXPECT_FALSE(fs::is_symlink(bbs.Door() / "COM1"));
    EXPECT_TRUE(LockIsFree(bbs.Door()));
  }
}

// A door that shrugs off the host's hang-up: the bridge passes it on, then
// sends SIGTERM 5 s later and SIGKILL after that, and ends.
TEST(BridgeLeftovers, ADoorThatIgnoresTheHostsHangUpIsStoppedStepByStep) {
  HostedBbs bbs;
  const fs::path dropFile = bbs.Host() / "DOOR32.SYS";
  WriteFile(dropFile, Door32("2", "5"));
  const e2e::BesideStubbornDoor copy("taviron-bridge");
  HostStart start{
      HostStart::Line::SocketDescriptor, 5, {"--dropfile", dropFile.string(), bbs.Door().string()}};
  start.program = copy.Program();
  BridgeRun run(start);
  ASSERT_TRUE(run.WaitUntil([&] {
    return run.Caller().Received().find(e2e::kStubbornDoorGreeting) != std::string::npos &&
           e2e::BesideStubbornDoor::DoorPid(bbs.Door()) > 0;
  })) << run.Caller().Received();
  const pid_t door = e2e::BesideStubbornDoor::DoorPid(bbs.Door());
  ASSERT_EQ(::kill(run.Pid(), SIGHUP), 0);
  EXPECT_EQ(run.WaitForExit(std::chrono::seconds(60)), 0);
  EXPECT_TRUE(e2e::ProcessGone(door));
  EXPECT_EQ(e2e::BesideStubbornDoor::SignalsNoted(bbs.Door()), "HUP\nTERM\n");
  EXPECT_FALSE(fs::is_symlink(bbs.Door() / "COM1"));
  EXPECT_TRUE(LockIsFree(bbs.Door()));
}

// A host's last resort: the bridge killed outright. The door on the host's
// terminal, which stays up (the host's shell still holds it, so the kernel
// sends no hang-up), is told as of a hang-up and ends.
TEST(BridgeLeftovers, ABridgeKilledOutrightTakesItsDoorWithIt) {
  HostedBbs bbs;
  const fs::path dropFile = bbs.Host() / "DOOR32.SYS";
  WriteFile(dropFile, Door32("1", "0"));
  HostStart start{
      HostStart::Line::Pseudoterminal, 0, {"--dropfile", dropFile.string(), bbs.Door().string()}};
  start.throughShell = true;
  BridgeRun run(start);
  ASSERT_TRUE(run.WaitForCaller("Return to BBS")) << run.Caller().Screen().Dump();
  const std::vector<pid_t> bridges = ChildrenOf(run.Pid());
  ASSERT_EQ(bridges.size(), 1u);
  const std::vector<pid_t> doors = ChildrenOf(bridges.front());
  ASSERT_EQ(doors.size(), 1u);
  const std::string doorStat = "/proc/" + std::to_string(doors.front()) + "/stat";
  ASSERT_EQ(::kill(bridges.front(), SIGKILL), 0);
  // Gone, or a zombie of whoever adopted it.
  EXPECT_TRUE(run.WaitUntil([&] {
    std::ifstream stat(doorStat);
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const std::size_t close = text.rfind(')');
    return close == std::string::npos || text.compare(close + 2, 1, "Z") == 0;
  })) << "the door outlived its bridge";
  EXPECT_TRUE(LockIsFree(bbs.Door()));
}

// A second call on a door directory whose door still runs (a host that
// gives two nodes one directory) is refused before it writes anything; the
// first call goes on undisturbed.
TEST(BridgeLeftovers, ASecondBridgeOnTheSameDirectoryIsRefusedWhileTheDoorRuns) {
  HostedBbs bbs;
  const fs::path firstDrop = bbs.Host() / "DOOR32.SYS";
  WriteFile(firstDrop, Door32("2", "5"));
  BridgeRun first({HostStart::Line::SocketDescriptor,
                   5,
                   {"--dropfile", firstDrop.string(), bbs.Door().string()}});
  ASSERT_TRUE(first.WaitForCaller("Return to BBS")) << first.Caller().Screen().Dump();
  const fs::path systemDir = bbs.DriveC() / "BBS";
  const std::string record = FileBytes(systemDir / "EXITINFO.BBS");
  const std::string dorinfo = FileBytes(systemDir / "DORINFO1.DEF");
  const fs::path line = fs::read_symlink(bbs.Door() / "COM1");

  const fs::path secondHost = bbs.Root() / "second-host";
  fs::create_directories(secondHost);
  const fs::path secondDrop = secondHost / "DOOR32.SYS";
  const std::string secondText = Lines(
      {"2", "0", "57600", "Some BBS", "2", "Other Caller", "OTHER", "10", "30", "1", "2"}, "\r\n");
  WriteFile(secondDrop, secondText);
  const Finished second =
      RunBridgeToEnd({"--dropfile", secondDrop.string(), bbs.Door()}, StandardInput::Socket);
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.standardError.find("another call is using the door"), std::string::npos)
      << second.standardError;
  EXPECT_EQ(FileBytes(systemDir / "EXITINFO.BBS"), record);
  EXPECT_EQ(FileBytes(systemDir / "DORINFO1.DEF"), dorinfo);
  EXPECT_EQ(FileBytes(secondDrop), secondText);
  EXPECT_EQ(fs::read_symlink(bbs.Door() / "COM1"), line);

  first.Caller().Type("5");
  EXPECT_TRUE(first.WaitForCaller("Press <ENTER> to continue.")) << first.Caller().Screen().Dump();
  first.HangUpCaller();
  EXPECT_EQ(first.WaitForExit(), 0);
  EXPECT_TRUE(LockIsFree(bbs.Door()));
}

// WWIV's DOOR32.SYS chain says comm type 0 (local) for a telnet caller and
// puts the caller's socket on standard input: that socket is the line. With
// neither a socket nor a terminal the bridge refuses, and writes nothing.
TEST(BridgeLeftovers, ALocalDoor32IsServedOnASocketOnStandardInputOrRefused) {
  HostedBbs bbs;
  const fs::path dropFile = bbs.Host() / "DOOR32.SYS";
  const std::string dropText = Door32("0", "0");
  WriteFile(dropFile, dropText);
  const fs::path systemDir = bbs.DriveC() / "BBS";
  const std::string record = FileBytes(systemDir / "EXITINFO.BBS");
  const std::string dorinfo = FileBytes(systemDir / "DORINFO1.DEF");

  const Finished refused = RunBridgeToEnd({"--dropfile", dropFile.string(), bbs.Door()});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.standardError.find("no terminal"), std::string::npos) << refused.standardError;
  EXPECT_EQ(FileBytes(systemDir / "EXITINFO.BBS"), record);
  EXPECT_EQ(FileBytes(systemDir / "DORINFO1.DEF"), dorinfo);
  EXPECT_FALSE(fs::is_symlink(bbs.Door() / "COM1"));
  EXPECT_TRUE(LockIsFree(bbs.Door()));

  BridgeRun run({HostStart::Line::SocketOnStandardInput,
                 0,
                 {"--dropfile", dropFile.string(), bbs.Door().string()}});
  ASSERT_TRUE(run.WaitForCaller("Return to BBS")) << run.Caller().Screen().Dump();
  EXPECT_EQ(fs::read_symlink(bbs.Door() / "COM1").string().rfind("/dev/pts/", 0), 0u);
  // A caller on a line, not the sysop at the console.
  const std::string doorDrop = FileBytes(systemDir / "DORINFO1.DEF");
  EXPECT_NE(doorDrop.find("\r\nCOM1\r\n"), std::string::npos) << doorDrop;
  run.Caller().Type("7");
  EXPECT_EQ(run.WaitForExit(), 0);
  EXPECT_FALSE(fs::is_symlink(bbs.Door() / "COM1"));
  EXPECT_EQ(FileBytes(dropFile), dropText);
}

}  // namespace
}  // namespace taviron::bridge_test
