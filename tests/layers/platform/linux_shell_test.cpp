// The command interpreter running real programs: found through DOS paths,
// started without a shell, in the door's working directory, with the
// terminal handed over and taken back.
#include "layers/platform/linux/shell/linux_shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "layers/platform/clock.h"
#include "layers/platform/dos_path.h"
#include "layers/platform/linux/files/linux_files.h"
#include "layers/platform/linux/line/linux_serial.h"
#include "layers/platform/linux/signals/linux_signals.h"
#include "tests/support/temp_dir.h"

namespace taviron::platform::linux_host {
namespace {

namespace fs = std::filesystem;

struct RecordingView : ScreenView {
  void Present(const ScreenModel&) override { calls.push_back("present"); }
  void Suspend() override { calls.push_back("suspend"); }
  void Resume() override { calls.push_back("resume"); }
  std::vector<std::string> calls;
};

class HostShell : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<fixtures::TempDir>("shell");
    root_ = temp_->Path();
    fs::create_directories(root_ / "work");
    fs::create_directories(root_ / "c" / "Tools" / "Bim");
    fs::create_symlink(root_ / "c", root_ / "work" / "drive_c");
    resolver_ = std::make_unique<DosPathResolver>((root_ / "work").string());
    shell_ = std::make_unique<LinuxShell>(*resolver_, screen_, view_);
  }
  void TearDown() override { temp_.reset(); }

  void Script(const std::string& relative, const std::string& body, bool executable = true) {
    const fs::path path = root_ / "c" / relative;
    std::ofstream(path) << "#!/bin/sh\n" << body;
    fs::permissions(path, executable ? fs::perms::owner_all : fs::perms::owner_read);
  }
  std::string Read(const fs::path& path) const {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
  }

  std::unique_ptr<fixtures::TempDir> temp_;
  fs::path root_;
  ScreenModel screen_;
  RecordingView view_;
  std::unique_ptr<DosPathResolver> resolver_;
  std::unique_ptr<LinuxShell> shell_;
};

TEST_F(HostShell, RunsTheProgramWithItsWordsUnchangedAndNoShell) {
  // Writes each argument on its own line, and where it ran, into its
  // current directory.
  Script("Tools/ShowArgs.sh",
         "pwd > where.txt\n"
         "for a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > args.txt\n");
  struct sigaction before {};
  ::sigaction(SIGINT, nullptr, &before);

  shell_->RunShellCommand(
      "C:\\TOOLS\\SHOWARGS  a;b $HOME *.* \"quoted\" 'single' back\\slash `id` x;touch injected");

  const fs::path work = root_ / "work";
  EXPECT_EQ(Read(work / "args.txt"),
            "[a;b]\n[$HOME]\n[*.*]\n[\"quoted\"]\n['single']\n[back\\slash]\n[`id`]\n"
            "[x;touch]\n[injected]\n");
  EXPECT_EQ(Read(work / "where.txt"), work.string() + "\n");
  EXPECT_FALSE(fs::exists(work / "injected"));
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"suspend", "resume", "present"}));

  struct sigaction after {};
  ::sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);  // the door takes Ctrl-C back
}

TEST_F(HostShell, FindsProgramsByNameOrWithTheirDosExtensions) {
  for (const char* file : {"Tools/ShowArgs.sh", "Tools/PROG.COM", "Tools/prog.exe", "Tools/Bim.EXE",
                           "Tools/RUN.BAT", "Tools/Plain"}) {
    Script(file, "exit 0\n");
  }
  const fs::path tools = root_ / "work" / "drive_c" / "Tools";
  struct Case {
    const char* word;
    std::string program;
  };
  const Case cases[] = {
      {"C:\\TOOLS\\showargs", (tools / "ShowArgs.sh").string()},
      {"c:/tools/SHOWARGS.SH", (tools / "ShowArgs.sh").string()},
      {"C:\\TOOLS\\PROG", (tools / "PROG.COM").string()},  // .com before .exe
      {"C:\\TOOLS\\BIM", (tools / "Bim.EXE").string()},    // a directory is no program
      {"C:\\TOOLS\\run", (tools / "RUN.BAT").string()},
      {"C:\\TOOLS\\plain", (tools / "Plain").string()},
      {"C:\\TOOLS\\MISSING", ""},
      {"C:\\TOOLS", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(shell_->FindProgram(c.word), c.program) << c.word;
}

// For the sysop's log each says why, with the Linux path it tried; a program
// that ran says nothing.
TEST_F(HostShell, ProgramsThatCannotRunAreNoError) {
  Script("Tools/NOEXEC.SH", "touch ran.txt\n", false);
  Script("Tools/RUNS.SH", "exit 3\n");
  const std::string tools = (root_ / "work" / "drive_c" / "Tools").string();
  EXPECT_EQ(shell_->RunShellCommand("C:\\TOOLS\\MISSING /U @LIST"),
            tools + "/MISSING: No such file or directory");
  EXPECT_EQ(shell_->RunShellCommand("   "), "an empty command line");
  EXPECT_TRUE(view_.calls.empty());  // nothing found: the terminal is not touched

  EXPECT_EQ(shell_->RunShellCommand("C:\\TOOLS\\NOEXEC"),
            tools + "/NOEXEC.SH: not executable (Permission denied)");
  EXPECT_FALSE(fs::exists(root_ / "work" / "ran.txt"));
  EXPECT_EQ(view_.calls, (std::vector<std::string>{"suspend", "resume", "present"}));
  // Its own exit status is the program's business.
  EXPECT_EQ(shell_->RunShellCommand("C:\\TOOLS\\RUNS"), "");
}

TEST_F(HostShell, ProgramsDoNotInheritTheDoorsFiles) {
  std::ofstream(root_ / "c" / "EXITINFO.BBS") << "record";
  LinuxFileSystem files(*resolver_);
  auto held = files.OpenBytes("C:\\EXITINFO.BBS", true);
  ASSERT_NE(held, nullptr);
  Script("Tools/FDS.SH", "for f in /proc/$$/fd/*; do readlink \"$f\"; done > fds.txt\n");

  shell_->RunShellCommand("C:\\TOOLS\\FDS");

  const std::string descriptors = Read(root_ / "work" / "fds.txt");
  EXPECT_FALSE(descriptors.empty());
  EXPECT_EQ(descriptors.find("EXITINFO.BBS"), std::string::npos) << descriptors;
}

// A host signal that comes while the program runs stops it and what it
// started, though both ignore SIGHUP; the door learns of it afterwards.
TEST_F(HostShell, AHostSignalStopsTheProgramThatIgnoresIt) {
  SignalWatch signals;
  signals.Install();
  LinuxShell shell(*resolver_, screen_, view_, false, &signals);
  Script("Tools/STAYS.SH",
         "trap '' HUP\n"
         "(trap '' HUP TERM; exec sleep 1000) &\n"
         "echo $$ $! > pids.txt\n"
         "kill -HUP $PPID\n"
         "while :; do sleep 1; done\n");
  shell.RunShellCommand("C:\\TOOLS\\STAYS");
  EXPECT_TRUE(signals.Signalled());
  std::ifstream in(root_ / "work" / "pids.txt");
  std::vector<pid_t> pids;
  for (pid_t pid = 0; in >> pid;) pids.push_back(pid);
  ASSERT_EQ(pids.size(), 2u);
  for (pid_t pid : pids) EXPECT_NE(::kill(pid, 0), 0) << pid;
}

// The caller's line closes from its other side while the program runs: the
// program is stopped and the door's next wait ends as for a hang-up, saying
// that the line went rather than that a signal came.
TEST_F(HostShell, ALineGoneForGoodStopsTheProgramAndEndsTheDoor) {
  const int master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  ASSERT_GE(master, 0);
  ASSERT_EQ(::grantpt(master), 0);
  ASSERT_EQ(::unlockpt(master), 0);
  fs::create_symlink(::ptsname(master), root_ / "work" / "COM1");
  SignalWatch signals;
  signals.Install();
  LinuxSerialLine line((root_ / "work").string(), &signals);
  ASSERT_TRUE(line.Open("COM1:9600,N,8,1,rs,ds,RB5000"));
  LinuxShell shell(*resolver_, screen_, view_, false, &signals, &line);
  Script("Tools/STAYS.SH",
         "trap '' HUP\n"
         "echo $$ > pids.txt\n"
         "while :; do sleep 1; done\n");
  const fs::path pids = root_ / "work" / "pids.txt";
  std::thread closer([&] {
    // The line goes only once the program is known to run.
    for (int i = 0; i < 2000 && Read(pids).find('\n') == std::string::npos; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ::close(master);
  });
  shell.RunShellCommand("C:\\TOOLS\\STAYS");
  closer.join();

  ASSERT_TRUE(signals.Signalled());
  try {
    signals.ThrowIfSignalled();
    ADD_FAILURE() << "no HostSignalled";
  } catch (const HostSignalled& signalled) {
    EXPECT_EQ(signalled.signo, SIGHUP);
    EXPECT_TRUE(signalled.lineGone);
  }
  EXPECT_EQ(line.InputDescriptor(), -1) << "the line is not marked gone";
  std::ifstream in(pids);
  pid_t pid = 0;
  ASSERT_TRUE(in >> pid);
  EXPECT_NE(::kill(pid, 0), 0) << pid;
}

// A host signal that comes first keeps its own account of the end, though
// the line goes after it.
TEST(HostSignalWatch, ASignalBeforeTheLineGoesKeepsItsAccount) {
  SignalWatch signals;
  signals.Notify(SIGTERM);
  signals.NotifyLineGone();
  try {
    signals.ThrowIfSignalled();
    ADD_FAILURE() << "no HostSignalled";
  } catch (const HostSignalled& signalled) {
    EXPECT_EQ(signalled.signo, SIGTERM);
    EXPECT_FALSE(signalled.lineGone);
  }
}

}  // namespace
}  // namespace taviron::platform::linux_host
