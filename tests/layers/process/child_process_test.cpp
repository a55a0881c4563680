// Starting a program: its exit status, the descriptors and environment it
// gets, its end when the parent dies, and the terminal it owns while it runs.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "tests/layers/process/process_fixture.h"

namespace taviron::process {
namespace {

struct ExitCase {
  const char* what;
  const char* body;  // the script; empty: a program that does not exist
  int exitCode;
};

class ProgramEnds : public ProcessTest, public ::testing::WithParamInterface<ExitCase> {};

// A program that ends at once, whichever way, is reaped with its status.
TEST_P(ProgramEnds, WithItsStatus) {
  ChildSetup setup = Script(GetParam().body);
  if (std::string(GetParam().body).empty())
    setup.program = setup.argv[0] = (dir_ / "nothing").string();
  ChildProcess child = Start(setup);
  EXPECT_EQ(child.Wait({}), WaitEnd::Ended);
  EXPECT_EQ(ExitCode(child.WaitForExit()), GetParam().exitCode);
  EXPECT_TRUE(child.Done());
  EXPECT_TRUE(NoChildren());
}

INSTANTIATE_TEST_SUITE_P(Cases, ProgramEnds,
                         ::testing::Values(ExitCase{"Succeeds", "exit 0\n", 0},
                                           ExitCase{"Fails", "exit 3\n", 3},
                                           ExitCase{"IsKilled", "kill -KILL $$\n", -1},
                                           ExitCase{"IsMissing", "", 127}),
                         [](const auto& info) { return std::string(info.param.what); });

// The three standard descriptors as asked, whatever numbers their sources
// have, and nothing else of the parent's: not even a descriptor left open
// across exec.
TEST_F(ProcessTest, TheProgramGetsItsStandardDescriptorsAndNothingElse) {
  int input[2];
  ASSERT_EQ(::pipe(input), 0);  // without O_CLOEXEC on purpose
  const int output = ::open((dir_ / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(output, 0);
  ChildSetup setup = Script(
      "read line\n"
      "echo \"got $line\"\n"
      "echo lost >&2\n"
      "exec sleep 1000\n");
  setup.standardInput = input[0];
  setup.standardOutput = output;
  ChildProcess child = Start(setup);
  ASSERT_EQ(::write(input[1], "key\n", 4), 4);
  // Once sleep runs, its descriptors are the program's own.
  const std::string comm = "/proc/" + std::to_string(child.Pid()) + "/comm";
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  std::string name;
  while (name != "sleep\n" && Clock::now() < deadline) {
    std::ifstream in(comm);
    name.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> descriptors;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(child.Pid()) + "/fd"))
    descriptors.push_back(entry.path().filename());
  std::sort(descriptors.begin(), descriptors.end());
  EXPECT_EQ(descriptors, (std::vector<std::string>{"0", "1", "2"}));
  EXPECT_EQ(Read("out"), "got key\n");
  child.Stop(kQuickSteps);
  ::close(input[0]);
  ::close(input[1]);
  ::close(output);
}

// Passed descriptors arrive as 3, 4, ... in the setup's order, whatever
// numbers their sources have, and nothing else comes with them. A wait
// watching one of their read ends returns when the program writes there.
TEST_F(ProcessTest, PassedDescriptorsArriveInOrderAndAWaitSeesThemWritten) {
  int first[2];
  int second[2];
  ASSERT_EQ(::pipe2(first, O_CLOEXEC), 0);
  ASSERT_EQ(::pipe2(second, O_CLOEXEC), 0);
  ChildSetup setup = Script(
      "echo one >&3\n"
      "read go < fifo\n"
      "echo two >&4\n"
      "exec sleep 1000\n");
  ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
  // The second pipe's write end was opened last, so its number is the higher.
  setup.passedDescriptors = {second[1], first[1]};
  ChildProcess child = Start(setup);
  ::close(first[1]);
  ::close(second[1]);
  const int watched[] = {first[0], second[0]};
  EXPECT_EQ(child.Wait({.readable = std::span<const int>(watched)}), WaitEnd::Readable);
  char bytes[16] = {};
  // "one" went to descriptor 3: the second pipe.
  EXPECT_EQ(::read(second[0], bytes, sizeof bytes), 4);
  EXPECT_EQ(std::string(bytes, 4), "one\n");
  std::ofstream(dir_ / "fifo") << "go\n";
  EXPECT_EQ(child.Wait({.readable = std::span<const int>(watched)}), WaitEnd::Readable);
  EXPECT_EQ(::read(first[0], bytes, sizeof bytes), 4);
  EXPECT_EQ(std::string(bytes, 4), "two\n");

  const std::string comm = "/proc/" + std::to_string(child.Pid()) + "/comm";
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  std::string name;
  while (name != "sleep\n" && Clock::now() < deadline) {
    std::ifstream in(comm);
    name.assign(std::istreambuf_iterator<char>(in), {});
  }
  std::vector<std::string> descriptors;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(child.Pid()) + "/fd"))
    descriptors.push_back(entry.path().filename());
  std::sort(descriptors.begin(), descriptors.end());
  EXPECT_EQ(descriptors, (std::vector<std::string>{"0", "1", "2", "3", "4"}));
  child.Stop(kQuickSteps);
  ::close(first[0]);
  ::close(second[0]);
}

// The setup's settings replace the parent's of the same name; the program
// is found in PATH when it has no directory.
TEST_F(ProcessTest, TheEnvironmentIsTheParentsWithTheSettingsInPlace) {
  ::setenv("TAVIRON_SETTING", "parent's", 1);
  ::setenv("TAVIRON_KEPT", "kept", 1);
  ChildSetup setup;
  setup.program = "sh";
  setup.argv = {"sh", "-c", "echo \"$TAVIRON_SETTING $TAVIRON_KEPT\" > env"};
  setup.directory = dir_.string();
  setup.environment = {{"TAVIRON_SETTING", "child's"}};
  ChildProcess child = Start(setup);
  EXPECT_EQ(ExitCode(child.WaitForExit()), 0);
  EXPECT_EQ(Read("env"), "child's kept\n");
  ::unsetenv("TAVIRON_SETTING");
  ::unsetenv("TAVIRON_KEPT");
}

// A parent killed outright still tells its program, which would otherwise
// go on alone.
TEST_F(ProcessTest, AParentThatDiesSendsItsProgramTheDeathSignal) {
  ChildSetup setup = Script("echo $$ > pids\nexec sleep 1000\n");
  setup.parentDeathSignal = SIGHUP;
  const pid_t parent = ::fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    std::string error;
    ChildProcess child = ChildProcess::Start(setup, error);
    ::pause();
    ::_exit(0);
  }
  const std::vector<pid_t> program = AwaitPids("pids", 1);
  ::kill(parent, SIGKILL);
  int status = 0;
  ::waitpid(parent, &status, 0);
  ASSERT_EQ(program.size(), 1u);
  EXPECT_TRUE(Gone(program[0]));
}

// On the parent's controlling terminal a background group would be stopped
// by its first read: the run is made the foreground, and the parent takes
// the terminal back afterwards. Runs in a child with a terminal of its own;
// the exit code names the first failed check.
TEST_F(ProcessTest, TheRunOwnsTheParentsTerminalWhileItRuns) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  ChildSetup setup = Script(
      "stty raw -echo < /dev/tty\n"
      "read line < /dev/tty\n"
      "echo \"$line\" > answer\n");
  setup.takeTerminal = true;
  const pid_t parent = ::fork();
  ASSERT_GE(parent, 0);
  if (parent == 0) {
    if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(10);
    ::dup2(slave, STDIN_FILENO);
    {
      std::string error;
      ChildProcess child = ChildProcess::Start(setup, error);
      if (ExitCode(child.WaitForExit()) != 0) ::_exit(11);
    }
    if (::tcgetpgrp(STDIN_FILENO) != ::getpgrp()) ::_exit(12);
    ::_exit(0);
  }
  ::close(slave);
  // Typed until the program has read it; a stopped program never does.
  int status = 0;
  pid_t ended = 0;
  const auto deadline = Clock::now() + std::chrono::seconds(20);
  while ((ended = ::waitpid(parent, &status, WNOHANG)) == 0 && Clock::now() < deadline) {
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
    ::kill(parent, SIGKILL);
    ::waitpid(parent, &status, 0);
    FAIL() << "the run never ended";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Read("answer").substr(0, 5), "typed");
  ::close(master);
}

}  // namespace
}  // namespace taviron::process
