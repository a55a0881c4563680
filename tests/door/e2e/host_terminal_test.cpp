// The built door started as a BBS host starts a native door: on a
// pseudo-terminal of the host's own that is also the caller's line (COM1
// names /dev/tty), or with no terminal at all. The caller must receive
// exactly what a caller on a separate line receives, a download must work
// there, and the sysop learns from the system log why the session ended.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/e2e/line_session.h"
#include "tests/support/e2e/private_syslog.h"

namespace taviron::e2e {
namespace {

namespace fs = std::filesystem;

// The first menu, a whole item (the help page and back) and the end of the
// session by item 7; what the caller received.
std::string MenuHelpAndEnd(LineSession& session) {
  CallerTerminal& caller = session.Caller();
  const VtermScreen& screen = caller.Screen();
  EXPECT_TRUE(session.WaitForCaller("Return to BBS")) << screen.Dump();
  caller.Type("4");
  EXPECT_TRUE(session.WaitForCaller("Press <ENTER> to continue.")) << screen.Dump();
  caller.Type("\r");
  EXPECT_TRUE(session.WaitUntil([&] {
    return !screen.Shows("Press <ENTER> to continue.") && screen.Shows("Return to BBS");
  })) << screen.Dump();
  caller.Type("7");
  EXPECT_TRUE(session.WaitForEnd());
  EXPECT_EQ(session.ExitCode(), 0);
  EXPECT_TRUE(screen.Shows("Session Ended successfully!")) << screen.Dump();
  return caller.Received();
}

TEST(HostTerminal, TheCallerGetsExactlyTheBytesOfASeparateLine) {
  PrivateSyslog log;
  ASSERT_TRUE(log.Ready()) << log.Why();

  SampleBbs separate(SampleBbs::Mode::Remote);
  std::string expected;
  {
    LineSession session(separate, true);
    expected = MenuHelpAndEnd(session);
    // The sysop at the console saw it all there: nothing for the log.
    EXPECT_TRUE(session.Local().Shows("Session Ended successfully!")) << session.Local().Dump();
  }
  EXPECT_TRUE(log.Messages().empty());

  SampleBbs hosted(SampleBbs::Mode::Remote);
  std::string received;
  {
    LineSession session(hosted, OnProgramsTerminal{}, DoorStart(hosted));
    received = MenuHelpAndEnd(session);
  }
  ASSERT_FALSE(expected.empty());
  EXPECT_EQ(received.size(), expected.size());
  EXPECT_TRUE(received == expected)
      << "first difference at byte "
      << std::mismatch(received.begin(), received.end(), expected.begin(), expected.end()).first -
             received.begin();
  const std::vector<std::string> messages = log.Messages();
  EXPECT_EQ(messages, std::vector<std::string>{"Session ended: the caller returned to the BBS"});
  const std::vector<std::string> raw = log.Raw();
  ASSERT_EQ(raw.size(), 1u);
  // syslog's own framing: facility user, level info (8 + 6), ident taviron.
  EXPECT_EQ(raw[0].substr(0, 4), "<14>");
  EXPECT_NE(raw[0].find(" taviron["), std::string::npos) << raw[0];
}

// The transfer program reads and sets the door's own terminal: its run must
// be the terminal's foreground or its first read stops it.
TEST(HostTerminal, ADownloadWorksOnTheDoorsOwnTerminal) {
  PrivateSyslog log;
  ASSERT_TRUE(log.Ready()) << log.Why();
  SampleBbs bbs(SampleBbs::Mode::Remote);
  const fs::path wanted = bbs.DriveC() / "FILES" / "COMM";
  std::vector<fs::path> zips;
  for (const fs::directory_entry& entry : fs::directory_iterator(wanted)) {
    if (entry.path().extension() == ".ZIP") zips.push_back(entry.path());
  }
  ASSERT_FALSE(zips.empty());
  const fs::path downloads = bbs.Root() / "caller-downloads";
  fs::create_directories(downloads);
  const std::uint16_t downloadsBefore = bbs.CallerWord(379);

  LineSession session(bbs, OnProgramsTerminal{}, DoorStart(bbs));
  CallerTerminal& caller = session.Caller();
  const VtermScreen& screen = caller.Screen();
  ASSERT_TRUE(session.WaitForCaller("Return to BBS")) << screen.Dump();
  caller.Type("1");
  ASSERT_TRUE(session.WaitForCaller("Select area to download from:")) << screen.Dump();
  ASSERT_TRUE(session.CallerTypes("1\r"));
  ASSERT_TRUE(session.WaitForCaller("Press Enter on an empty line to save files."))
      << screen.Dump();
  ASSERT_TRUE(session.CallerTypes("*.zip\r"));
  ASSERT_TRUE(session.WaitForCaller("*.ZIP")) << screen.Dump();
  ASSERT_TRUE(session.CallerTypes("\r"));
  ASSERT_TRUE(session.WaitForCaller("SELECT THINGS TO DO:")) << screen.Dump();
  caller.Type("2");
  ASSERT_TRUE(session.WaitForCaller("to Logoff after Download!")) << screen.Dump();
  caller.ReceiveInto(downloads);
  caller.Type("\r");
  // One ZMODEM batch carries every file.
  ASSERT_TRUE(session.WaitUntil([&] { return caller.Runs().size() == 1 && !caller.PeerActive(); },
                                std::chrono::seconds(90)))
      << caller.Runs().size() << " transfers\n"
      << screen.Dump();
  ASSERT_TRUE(session.WaitForCaller("SELECT THINGS TO DO:")) << screen.Dump();
  for (const PeerRun& run : caller.Runs()) EXPECT_EQ(run.exitCode, 0);
  for (const fs::path& zip : zips) {
    EXPECT_EQ(FileBytes(downloads / zip.filename()), FileBytes(zip)) << zip;
  }
  caller.Type("7");
  ASSERT_TRUE(session.WaitForEnd()) << screen.Dump();
  EXPECT_EQ(bbs.CallerWord(379), downloadsBefore + zips.size());
  // The transfer program, headless here, logs a line per file; the door its own two.
  std::vector<std::string> messages;
  std::size_t programLines = 0;
  for (const std::string& message : log.Messages()) {
    if (message.starts_with("bimodem: sent C:\\FILES\\COMM\\")) {
      ++programLines;
    } else {
      messages.push_back(message);
    }
  }
  EXPECT_EQ(programLines, zips.size()) << ::testing::PrintToString(log.Messages());
  ASSERT_EQ(messages.size(), 2u) << ::testing::PrintToString(messages);
  EXPECT_EQ(messages[0].substr(0, 23), "Transfer: sent " + std::to_string(zips.size()) + " files,");
  EXPECT_EQ(messages[1], "Session ended: the caller returned to the BBS");
}

// Under a daemon: no terminal on any descriptor, the line a separate device
// that cannot be opened. The error screen, drawn for nobody, reaches the log.
TEST(HostTerminal, WithoutAnyTerminalTheErrorScreenGoesToTheLog) {
  PrivateSyslog log;
  ASSERT_TRUE(log.Ready()) << log.Why();
  SampleBbs bbs(SampleBbs::Mode::Remote);
  fs::create_symlink(bbs.Root() / "no-such-device", bbs.Door() / "COM1");
  const std::string door = (BuildDirectory() / "taviron").string();
  const pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2}) ::dup2(null, fd);
    if (::chdir(bbs.Door().c_str()) == 0) ::execl(door.c_str(), door.c_str(), nullptr);
    ::_exit(127);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      FAIL() << "the door did not end";
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(log.Messages(),
            (std::vector<std::string>{
                "ERROR TAVIRON:   Can't open the modem. Check DORINFO<nodenumber>.DEF and look "
                "for errors. Also check the modem and look if it's connected properly! If you are "
                "running the program on a high baud rate, it won't work, so then lower the baud "
                "rate and try again! (the line COM1:19200,N,8,1 of " +
                    (bbs.Door() / "drive_c/BBS/DORINFO1.DEF").string() + ", lines 4 and 5: " +
                    (bbs.Door() / "COM1").string() + ": No such file or directory)",
                "Session ended: after an error"}));
}

}  // namespace
}  // namespace taviron::e2e
