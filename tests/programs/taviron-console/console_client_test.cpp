// taviron-console attached to the built door run as a host runs it: the
// screen and status line, F1, Alt-H, the yell answered from the console,
// detaching and attaching again, a takeover, another user refused, and an
// idle door that stays idle with nobody attached.
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "layers/console_protocol/console_protocol.h"
#include "tests/programs/taviron-console/hosted_door.h"

namespace taviron::e2e {
namespace {

namespace fs = std::filesystem;
namespace cp = console_protocol;
using std::chrono::milliseconds;

class ConsoleAttach : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(door_.WaitUntil([&] {
      return door_.Caller().Shows(kMenuTitle) && fs::exists(fs::symlink_status(door_.Socket()));
    })) << door_.Caller().Dump();
  }

  // A console attached and showing the door's menu and status line (the
  // help on the status row goes at the first key: a harmless Space at the
  // menu would be a key for the door, so the test waits it out instead).
  SysopConsole& AttachShowingMenu() {
    SysopConsole& console = door_.Attach();
    EXPECT_TRUE(door_.WaitUntil([&] { return console.Screen().Shows(kMenuTitle); }))
        << console.Screen().Dump();
    EXPECT_TRUE(door_.WaitUntil([&] { return console.Screen().Shows("Ctrl-] detaches"); }))
        << console.Screen().Dump();
    EXPECT_TRUE(door_.WaitUntil([&] { return console.Screen().Shows(kHotKeys); }))
        << console.Screen().Dump();
    return console;
  }

  std::string Row(SysopConsole& console, int row) { return console.Screen().Row(row); }

  HostedDoor door_;
};

TEST_F(ConsoleAttach, ShowsTheMenuAndStatusLineAndF1CyclesTheLayouts) {
  SysopConsole& console = AttachShowingMenu();
  // Row 25 is the status line as the local console draws it: black on grey.
  const auto hotKeys = console.Screen().Find(kHotKeys);
  ASSERT_TRUE(hotKeys.has_value());
  EXPECT_EQ(hotKeys->row, 25);
  EXPECT_EQ(console.Screen().At(25, 2).foreground, 0);
  EXPECT_EQ(console.Screen().At(25, 2).background, 7);
  // The menu's rows as the caller sees them, colours included.
  const auto title = console.Screen().Find(kMenuTitle);
  ASSERT_TRUE(title.has_value());
  EXPECT_EQ(door_.Caller().Find(kMenuTitle)->row, title->row);
  EXPECT_EQ(console.Screen().At(title->row, title->column).foreground,
            door_.Caller().At(title->row, title->column).foreground);

  for (const std::string_view layout :
       {"UpLoad Kb: 420", "Node: 1", "Martin Eklund", "<F1 = Toggle"}) {
    SCOPED_TRACE(layout);
    console.Type(kF1);
    EXPECT_TRUE(door_.WaitUntil([&] { return Row(console, 25).find(layout) != std::string::npos; }))
        << console.Screen().Dump();
  }
  // Not a byte of the status line went to the caller.
  EXPECT_EQ(door_.CallerBytes().find("UpLoad Kb"), std::string::npos);
}

TEST_F(ConsoleAttach, AltHEndsTheSessionAndTheLastScreenStaysInView) {
  SysopConsole& console = AttachShowingMenu();
  console.Type(kAltH);
  ASSERT_TRUE(door_.WaitUntil([&] { return door_.Caller().Shows("Terminated by SysOp!"); }))
      << door_.Caller().Dump();
  ASSERT_TRUE(door_.WaitForEnd(console));
  EXPECT_EQ(console.Program().ExitCode(), 0);
  EXPECT_TRUE(console.Screen().Shows("Terminated by SysOp!")) << console.Screen().Dump();
  EXPECT_TRUE(console.Screen().Shows("The door's session has ended.")) << console.Screen().Dump();
  ASSERT_TRUE(door_.WaitForDoorEnd());
  EXPECT_EQ(door_.Door().ExitCode(), 0);
  EXPECT_FALSE(fs::exists(fs::symlink_status(door_.Socket())));
}

TEST_F(ConsoleAttach, YellRingsTheConsoleAndIsAnsweredFromIt) {
  SysopConsole& console = AttachShowingMenu();
  door_.CallerTypes("3");
  ASSERT_TRUE(door_.WaitUntil([&] { return console.Screen().Shows("Yelling at sysop"); }))
      << console.Screen().Dump();
  ASSERT_TRUE(door_.WaitUntil([&] { return console.Bytes().find('\a') != std::string::npos; }));
  console.Type("x");
  // Answered: rows 21 and 22 are blanked on both sides and nothing is said.
  ASSERT_TRUE(door_.WaitUntil([&] {
    return !door_.Caller().Shows("Yelling at sysop") && !console.Screen().Shows("Yelling at sysop");
  })) << door_.Caller().Dump();
  door_.WaitUntil([] { return false; }, milliseconds(500));
  EXPECT_FALSE(door_.Caller().Shows("I don't think that the sysop"));
  EXPECT_FALSE(console.Screen().Shows("I don't think that the sysop"));
}

TEST_F(ConsoleAttach, DetachLeavesTheDoorRunningAndAttachingAgainWorks) {
  SysopConsole& first = AttachShowingMenu();
  first.Type(kDetach);
  ASSERT_TRUE(door_.WaitForEnd(first));
  EXPECT_EQ(first.Program().ExitCode(), 0);
  EXPECT_TRUE(first.Screen().Shows("Detached; the door runs on.")) << first.Screen().Dump();
  EXPECT_TRUE(first.Screen().Shows(kMenuTitle));
  EXPECT_FALSE(door_.Door().Ended());

  SysopConsole& again = AttachShowingMenu();
  again.Type(kF1);
  EXPECT_TRUE(door_.WaitUntil([&] { return again.Screen().Shows("UpLoad Kb: "); }))
      << again.Screen().Dump();
}

TEST_F(ConsoleAttach, SecondSysopIsToldWhoHoldsItAndTakesOver) {
  SysopConsole& first = AttachShowingMenu();
  SysopConsole& second = door_.Attach();
  ASSERT_TRUE(door_.WaitUntil([&] { return second.Screen().Shows("Take it over? [y/N]"); }))
      << second.Screen().Dump();
  EXPECT_TRUE(second.Screen().Shows("held by root on pts/")) << second.Screen().Dump();
  second.Type("y\r");
  ASSERT_TRUE(door_.WaitForEnd(first));
  EXPECT_EQ(first.Program().ExitCode(), 0);
  EXPECT_TRUE(first.Screen().Shows("Taken over by root on pts/")) << first.Screen().Dump();
  ASSERT_TRUE(door_.WaitUntil([&] { return second.Screen().Shows(kMenuTitle); }));
  second.Type(kF1);
  EXPECT_TRUE(door_.WaitUntil([&] { return second.Screen().Shows("UpLoad Kb: "); }))
      << second.Screen().Dump();
}

TEST_F(ConsoleAttach, WithoutADirectoryListsTheDoorsAndWhatTheyShow) {
  const std::vector<std::string> searched = {"TAVIRON_CONSOLE_PATH=" + door_.Bbs().Root().string()};
  SysopConsole& lone = door_.Run({Built("taviron-console")}, searched);
  ASSERT_TRUE(door_.WaitForEnd(lone));
  EXPECT_EQ(lone.Program().ExitCode(), 0);
  const std::string listed = lone.Screen().Dump();
  EXPECT_TRUE(lone.Screen().Shows(fs::canonical(door_.Bbs().Door()).string())) << listed;
  EXPECT_TRUE(lone.Screen().Shows("caller: Martin Eklund")) << listed;
  EXPECT_TRUE(lone.Screen().Shows("status: <F1 = Toggle Status Border>")) << listed;
  EXPECT_TRUE(lone.Screen().Shows("screen: Taviron Menu Program")) << listed;
  EXPECT_FALSE(lone.Screen().Shows("attached:")) << listed;

  // With a sysop attached the listing names them, and the look it takes
  // does not disturb them.
  SysopConsole& sysop = AttachShowingMenu();
  SysopConsole& again = door_.Run({Built("taviron-console")}, searched);
  ASSERT_TRUE(door_.WaitForEnd(again));
  EXPECT_TRUE(again.Screen().Shows("(attached: root on pts/")) << again.Screen().Dump();
  sysop.Type(kF1);
  EXPECT_TRUE(door_.WaitUntil([&] { return sysop.Screen().Shows("UpLoad Kb: "); }));

  // Nothing to list under a directory without doors.
  SysopConsole& none =
      door_.Run({Built("taviron-console")}, {"TAVIRON_CONSOLE_PATH=/proc/self/fdinfo"});
  ASSERT_TRUE(door_.WaitForEnd(none));
  EXPECT_EQ(none.Program().ExitCode(), 1);
  EXPECT_TRUE(none.Screen().Shows("No door to attach to under /proc/self/fdinfo."))
      << none.Screen().Dump();
}

TEST(ConsoleWait, WaitsForTheDoorToStartThenAttaches) {
  HostedDoor door(false);
  SysopConsole& console =
      door.Run({Built("taviron-console"), "--wait", door.Bbs().Door().string()}, {});
  ASSERT_TRUE(door.WaitUntil([&] { return console.Screen().Shows("Waiting for a door in"); }))
      << console.Screen().Dump();
  door.WaitUntil([] { return false; }, milliseconds(300));
  EXPECT_FALSE(console.Program().Ended());
  door.StartDoor();
  ASSERT_TRUE(door.WaitUntil([&] { return console.Screen().Shows(kMenuTitle); }))
      << console.Screen().Dump();
  console.Type(kAltH);
  ASSERT_TRUE(door.WaitForEnd(console));
  EXPECT_TRUE(console.Screen().Shows("Terminated by SysOp!")) << console.Screen().Dump();
}

// A directory where no door can offer its console is refused at once with
// the reason, also with --wait, which would otherwise wait for ever.
TEST(ConsoleRefusal, SaysWhyNoDoorCanOfferItsConsoleThere) {
  HostedDoor door(false);
  const fs::path open = door.Bbs().Root() / "open";
  fs::create_directory(open);
  fs::permissions(open, fs::perms::all);
  const fs::path plain = door.Bbs().Root() / "plain";
  fs::create_directory(plain);
  fs::permissions(plain, fs::perms::owner_all);
  const std::string writable = "taviron-console: no door offers its console in " + open.string() +
                               ": the directory is writable by its group or by others, where "
                               "the door makes no socket (chmod go-w " +
                               open.string() + ")";
  struct Case {
    std::vector<std::string> arguments;
    std::string said;
  };
  const Case cases[] = {
      {{"/no/such"}, "taviron-console: /no/such: No such file or directory"},
      {{"--wait", "/no/such"}, "taviron-console: /no/such: No such file or directory"},
      {{door.Bbs().Door() / "TAVIRON.CFG"},
       "taviron-console: " + (door.Bbs().Door() / "TAVIRON.CFG").string() + ": not a directory"},
      {{open}, writable},
      {{"--wait", open}, writable},
      {{plain},
       "taviron-console: no door offers its console in " + plain.string() +
           " (no taviron-console.sock)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = {Built("taviron-console")};
    arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
    SysopConsole& console = door.Run(arguments, {});
    ASSERT_TRUE(door.WaitForEnd(console)) << console.Screen().Dump();
    EXPECT_EQ(console.Program().ExitCode(), 1) << c.said;
    // The message as written, across the 80-column rows it wrapped onto.
    std::string said;
    for (int row = 1; row <= 5; ++row) said += console.Screen().Row(row);
    said.erase(said.find_last_not_of(' ') + 1);
    EXPECT_EQ(said, c.said) << console.Screen().Dump();
  }
}

// A connection to the door's socket that the test drives by hand.
int ConnectTo(const fs::path& socket, int receiveBuffer = 0) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (receiveBuffer > 0) {
    ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
  }
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
  EXPECT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  return fd;
}

TEST_F(ConsoleAttach, PeersThatMisbehaveLeaveTheCallerServed) {
  // One that says nothing, one that holds the console and never reads, and
  // one that sends garbage.
  const int silent = ConnectTo(door_.Socket());
  const int stuck = ConnectTo(door_.Socket(), 4096);
  const std::string hello = cp::EncodeHello({cp::kVersion, 0, "stuck"});
  ASSERT_EQ(::send(stuck, hello.data(), hello.size(), 0), static_cast<ssize_t>(hello.size()));
  const int garbage = ConnectTo(door_.Socket());
  const std::string junk(3000, '\xff');
  ASSERT_EQ(::send(garbage, junk.data(), junk.size(), 0), static_cast<ssize_t>(junk.size()));

  // The caller goes on: the help page and back, whole screens each time.
  for (int round = 0; round < 10; ++round) {
    SCOPED_TRACE(round);
    door_.CallerTypes("4");
    ASSERT_TRUE(door_.WaitUntil([&] { return door_.Caller().Shows("BiModem runs all"); }))
        << door_.Caller().Dump();
    door_.CallerTypes("\r");
    ASSERT_TRUE(door_.WaitUntil([&] {
      return door_.Caller().Shows("SELECT THINGS TO DO") &&
             !door_.Caller().Shows("BiModem runs all");
    })) << door_.Caller().Dump();
  }

  // A sysop takes the console from the one that does not read.
  SysopConsole& sysop = door_.Attach();
  ASSERT_TRUE(door_.WaitUntil([&] { return sysop.Screen().Shows("Take it over? [y/N]"); }))
      << sysop.Screen().Dump();
  EXPECT_TRUE(sysop.Screen().Shows("held by stuck")) << sysop.Screen().Dump();
  sysop.Type("y\r");
  ASSERT_TRUE(door_.WaitUntil([&] { return sysop.Screen().Shows(kMenuTitle); }));
  sysop.Type(kF1);
  EXPECT_TRUE(door_.WaitUntil([&] { return sysop.Screen().Shows("UpLoad Kb: "); }));
  // What was queued for the one taken over ends, and so does its connection.
  std::size_t drained = 0;
  EXPECT_TRUE(door_.WaitUntil([&] {
    char bytes[65536];
    const ssize_t count = ::recv(stuck, bytes, sizeof bytes, MSG_DONTWAIT);
    if (count > 0) drained += static_cast<std::size_t>(count);
    return count == 0;
  }));
  EXPECT_GT(drained, 0u);
  // The garbage was answered with a goodbye and the end of the connection.
  char byte;
  EXPECT_TRUE(door_.WaitUntil([&] {
    const ssize_t count = ::recv(garbage, &byte, 1, MSG_DONTWAIT);
    return count == 0 || (count < 0 && errno == ECONNRESET);
  }));
  for (const int fd : {silent, stuck, garbage}) ::close(fd);
}

// Connects as the user nobody from a child process and says hello; what came
// back: "refused" (no connection), "closed" (connected, then closed without
// a byte) or "bytes".
std::string ConnectAsNobody(const fs::path& socket) {
  const passwd* nobody = ::getpwnam("nobody");
  int report[2];
  if (nobody == nullptr || ::pipe(report) != 0) return "no user nobody";
  const pid_t child = ::fork();
  if (child == 0) {
    char outcome = '?';
    if (::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0) {
      const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
      sockaddr_un address{};
      address.sun_family = AF_UNIX;
      std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
      if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        outcome = 'r';
      } else {
        const std::string hello = cp::EncodeHello({cp::kVersion, 0, "nobody"});
        [[maybe_unused]] const auto sent = ::send(fd, hello.data(), hello.size(), MSG_NOSIGNAL);
        pollfd readable{fd, POLLIN, 0};
        ::poll(&readable, 1, 10000);
        char byte;
        const ssize_t got = ::recv(fd, &byte, 1, 0);
        outcome = got == 0 || (got < 0 && errno == ECONNRESET) ? 'c' : 'b';
      }
    }
    [[maybe_unused]] const auto written = ::write(report[1], &outcome, 1);
    ::_exit(0);
  }
  ::close(report[1]);
  char outcome = '?';
  pollfd done{report[0], POLLIN, 0};
  if (::poll(&done, 1, 20000) > 0) [[maybe_unused]]
    const auto got = ::read(report[0], &outcome, 1);
  ::close(report[0]);
  ::waitpid(child, nullptr, 0);
  switch (outcome) {
    case 'r':
      return "refused";
    case 'c':
      return "closed";
    case 'b':
      return "bytes";
  }
  return "no outcome";
}

TEST_F(ConsoleAttach, AnotherUserGetsNothingOfTheScreen) {
  if (::geteuid() != 0 || ::getpwnam("nobody") == nullptr) GTEST_SKIP() << "needs root and nobody";
  // The way to the door's directory open to all, as a BBS's usually is.
  for (fs::path dir = door_.Bbs().Door(); dir != dir.root_path(); dir = dir.parent_path()) {
    fs::permissions(dir, fs::perms::others_exec | fs::perms::group_exec, fs::perm_options::add);
  }
  // taviron-console run by nobody: the socket is another user's.
  SysopConsole& stranger =
      door_.Attach({"/usr/bin/setpriv", "--reuid=nobody", "--regid=nogroup", "--clear-groups"});
  ASSERT_TRUE(door_.WaitForEnd(stranger));
  EXPECT_EQ(stranger.Program().ExitCode(), 1);
  EXPECT_TRUE(stranger.Screen().Shows("is another user's")) << stranger.Screen().Dump();
  EXPECT_FALSE(stranger.Screen().Shows(kMenuTitle));

  // The socket's mode 0600 keeps that user from connecting at all; with the
  // socket opened to all, the door's check of the peer's credentials still
  // closes the connection before a byte.
  EXPECT_EQ(ConnectAsNobody(door_.Socket()), "refused");
  fs::permissions(door_.Socket(), fs::perms::all);
  EXPECT_EQ(ConnectAsNobody(door_.Socket()), "closed");

  // The caller and the door's own user are served as before.
  SysopConsole& sysop = AttachShowingMenu();
  sysop.Type(kF1);
  EXPECT_TRUE(door_.WaitUntil([&] { return sysop.Screen().Shows("UpLoad Kb: "); }));
}

// CPU ticks and voluntary context switches of a process so far.
struct Activity {
  long ticks = 0;
  long wakes = 0;
};

Activity ActivityOf(pid_t pid) {
  Activity activity;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  std::istringstream fields(text.substr(text.rfind(')') + 2));
  std::string field;
  for (int index = 3; index <= 15 && fields >> field; ++index) {
    if (index == 14 || index == 15) activity.ticks += std::stol(field);  // utime, stime
  }
  std::ifstream status("/proc/" + std::to_string(pid) + "/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("voluntary_ctxt_switches:")) activity.wakes = std::stol(line.substr(24));
  }
  return activity;
}

TEST_F(ConsoleAttach, IdleDoorStaysIdleWithNobodyAttachedBeforeAndAfter) {
  const pid_t pid = door_.Door().Pid();
  const auto idleFor = [&](milliseconds length) {
    const Activity before = ActivityOf(pid);
    door_.WaitUntil([] { return false; }, length);
    const Activity after = ActivityOf(pid);
    return Activity{after.ticks - before.ticks, after.wakes - before.wakes};
  };
  // The door waits at its menu. Each wake is one pass of its key loop; it
  // wakes at the turn of a minute, so a window of two seconds holds two at most.
  const Activity unwatched = idleFor(milliseconds(2000));
  EXPECT_LE(unwatched.wakes, 2);
  EXPECT_LE(unwatched.ticks, 1);

  SysopConsole& console = AttachShowingMenu();
  console.Type(kDetach);
  ASSERT_TRUE(door_.WaitForEnd(console));
  const Activity afterwards = idleFor(milliseconds(2000));
  EXPECT_LE(afterwards.wakes, 2);
  EXPECT_LE(afterwards.ticks, 1);
}

}  // namespace
}  // namespace taviron::e2e
