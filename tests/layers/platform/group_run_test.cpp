// The run of an outside program in a process group of its own: whatever
// ends it (the program itself, a host signal, a hang-up), nothing it started
// is left, descendants that ignore SIGHUP or leave the group included; and
// on the door's own terminal the run is the foreground while it lasts.
#include "layers/platform/linux/process/group_run.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "layers/platform/linux/process/linux_signals.h"

namespace taviron::platform::linux_host {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;

// Quick steps keep the tests short; what is checked is the order of things.
constexpr StopSteps kQuickSteps{milliseconds(200), milliseconds(500)};

bool Alive(pid_t pid) {
  return pid > 0 && ::kill(pid, 0) == 0;
}

// True when the process has no child left, reaped or not.
bool NoChildren() {
  int status = 0;
  return ::waitpid(-1, &status, WNOHANG) < 0 && errno == ECHILD;
}

class GroupRunTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/taviron-group-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    dir_ = name;
  }
  void TearDown() override { fs::remove_all(dir_); }

  GroupRun Script(const std::string& body) {
    const fs::path path = dir_ / "run.sh";
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, fs::perms::owner_all);
    GroupRun run;
    run.program = path.string();
    run.argv = {path.string()};
    run.directory = dir_.string();
    run.nullStdio = true;
    return run;
  }
  std::string Read(const std::string& name) const {
    std::ifstream in(dir_ / name);
    return {std::istreambuf_iterator<char>(in), {}};
  }
  std::vector<pid_t> Pids(const std::string& name) const {
    std::ifstream in(dir_ / name);
    std::vector<pid_t> pids;
    pid_t pid = 0;
    while (in >> pid) pids.push_back(pid);
    return pids;
  }

  fs::path dir_;
};

// A grandchild that ignores SIGHUP, and one that left the group for a
// session of its own, stay behind the program: both are stopped and reaped.
constexpr const char* kLeavesTwoBehind =
    "(trap '' HUP; exec sleep 1000) &\n"
    "echo $! > pids\n"
    "setsid sh -c 'trap \"\" HUP TERM; echo $$ >> pids; exec sleep 1000' &\n"
    "while [ $(wc -l < pids) -lt 2 ]; do sleep 0.01; done\n"
    "echo done > finished\n";

TEST_F(GroupRunTest, WhatTheProgramLeavesBehindIsStopped) {
  EXPECT_EQ(RunInOwnGroup(Script(kLeavesTwoBehind), kQuickSteps), RunEnd::Finished);
  EXPECT_EQ(Read("finished"), "done\n");
  const std::vector<pid_t> left = Pids("pids");
  ASSERT_EQ(left.size(), 2u);
  for (pid_t pid : left) EXPECT_FALSE(Alive(pid)) << pid;
  EXPECT_TRUE(NoChildren());
}

TEST_F(GroupRunTest, AHostSignalStopsTheProgramThatIgnoresIt) {
  SignalWatch signals;
  signals.Install();
  GroupRun run = Script(
      "trap '' HUP\n"
      "(trap '' HUP TERM; exec sleep 1000) &\n"
      "echo $$ $! > pids\n"
      "kill -HUP $PPID\n"
      "while :; do sleep 1; done\n");
  run.signals = &signals;
  EXPECT_EQ(RunInOwnGroup(run, kQuickSteps), RunEnd::Stopped);
  EXPECT_TRUE(signals.Signalled());
  const std::vector<pid_t> left = Pids("pids");
  ASSERT_EQ(left.size(), 2u);
  for (pid_t pid : left) EXPECT_FALSE(Alive(pid)) << pid;
  EXPECT_TRUE(NoChildren());
}

TEST_F(GroupRunTest, AHangUpOfAWatchedDescriptorStopsTheRun) {
  int line[2];
  ASSERT_EQ(::pipe2(line, O_CLOEXEC), 0);
  GroupRun run = Script(
      "trap '' HUP\n"
      "echo $$ > pids\n"
      "while :; do sleep 1; done\n");
  run.hangUpWatch = {-1, line[0]};
  // The caller's end goes away once the program is running.
  std::thread caller([&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (Pids("pids").empty() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(milliseconds(5));
    ::close(line[1]);
  });
  const RunEnd end = RunInOwnGroup(run, kQuickSteps);
  caller.join();
  EXPECT_EQ(end, RunEnd::Stopped);
  const std::vector<pid_t> left = Pids("pids");
  ASSERT_EQ(left.size(), 1u);
  EXPECT_FALSE(Alive(left[0]));
  EXPECT_TRUE(NoChildren());
  ::close(line[0]);
}

// On the door's controlling terminal a background group would be stopped by
// its first read: the run is made the foreground, and the door takes the
// terminal back afterwards. Runs in a child with a terminal of its own; the
// exit code names the first failed check.
TEST_F(GroupRunTest, TheRunOwnsTheDoorsTerminalWhileItRuns) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  GroupRun run = Script(
      "stty raw -echo < /dev/tty\n"
      "read line < /dev/tty\n"
      "echo \"$line\" > answer\n");
  const pid_t door = ::fork();
  ASSERT_GE(door, 0);
  if (door == 0) {
    if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(10);
    ::dup2(slave, STDIN_FILENO);
    if (RunInOwnGroup(run, kQuickSteps) != RunEnd::Finished) ::_exit(11);
    if (::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) ::_exit(12);
    ::_exit(0);
  }
  ::close(slave);
  // Typed until the program has read it; a stopped program never does.
  int status = 0;
  pid_t ended = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while ((ended = ::waitpid(door, &status, WNOHANG)) == 0 &&
         std::chrono::steady_clock::now() < deadline) {
    if (Read("answer").empty()) {
      // A line ends with the newline whether the program's stty has made the
      // terminal raw already (no CR to NL) or not yet.
      const ssize_t put = ::write(master, "typed\r\n", 7);
      static_cast<void>(put);
    }
    char drain[256];
    pollfd watched{master, POLLIN, 0};
    if (::poll(&watched, 1, 50) > 0) {
      const ssize_t got = ::read(master, drain, sizeof drain);
      static_cast<void>(got);
    }
  }
  if (ended == 0) {
    ::kill(door, SIGKILL);
    ::waitpid(door, &status, 0);
    FAIL() << "the run never ended";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read("answer").substr(0, 5), "typed");
  ::close(master);
}

}  // namespace
}  // namespace taviron::platform::linux_host
