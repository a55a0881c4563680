// A COM entry that names the door's own terminal makes that terminal the
// caller's line only for a session that opens that line: a local session,
// or one on the other port, keeps the sysop's console there. And the door
// gives every line it opened back with the settings it found.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/e2e/line_session.h"
#include "tests/support/e2e/private_syslog.h"

namespace taviron::e2e {
namespace {

namespace fs = std::filesystem;

struct NamedCase {
  const char* name;
  SampleBbs::Mode mode;
  const char* entry;  // the COM entry linked to /dev/tty
};

void PrintTo(const NamedCase& c, std::ostream* out) {
  *out << c.name;
}

class TerminalNamedByAnEntry : public ::testing::TestWithParam<NamedCase> {};

// The sysop's screen (menu and status line) on the terminal, local keys
// working there, and nothing for the system log, which the sysop does not
// need while watching the console.
TEST_P(TerminalNamedByAnEntry, StaysTheSysopsConsoleWhenTheSessionDoesNotUseIt) {
  const NamedCase& c = GetParam();
  PrivateSyslog log;
  ASSERT_TRUE(log.Ready()) << log.Why();
  SampleBbs bbs(c.mode);
  fs::create_symlink("/dev/tty", bbs.Door() / c.entry);
  const bool remote = c.mode == SampleBbs::Mode::Remote;
  LineSession session(bbs, remote);
  const VtermScreen& local = session.Local();
  ASSERT_TRUE(session.WaitForLocal("Return to BBS")) << local.Dump();
  EXPECT_TRUE(session.WaitForLocal("Toggle Status Border")) << local.Dump();
  if (remote) {
    EXPECT_TRUE(session.WaitForCaller("Return to BBS")) << session.Caller().Screen().Dump();
  }
  session.TypeLocal("4");
  ASSERT_TRUE(session.WaitForLocal("Press <ENTER> to continue.")) << local.Dump();
  session.TypeLocal("\r");
  ASSERT_TRUE(session.WaitUntil([&] {
    return !local.Shows("Press <ENTER> to continue.") && local.Shows("Return to BBS");
  })) << local.Dump();
  session.TypeLocal("7");
  ASSERT_TRUE(session.WaitForEnd()) << local.Dump();
  EXPECT_EQ(session.ExitCode(), 0);
  EXPECT_TRUE(local.Shows("Session Ended successfully!")) << local.Dump();
  EXPECT_TRUE(log.Messages().empty()) << ::testing::PrintToString(log.Messages());
}

INSTANTIATE_TEST_SUITE_P(
    Door, TerminalNamedByAnEntry,
    ::testing::Values(NamedCase{"LocalSessionCom1", SampleBbs::Mode::Local, "COM1"},
                      NamedCase{"LocalSessionCom2", SampleBbs::Mode::Local, "COM2"},
                      NamedCase{"CallerOnCom1UnusedCom2", SampleBbs::Mode::Remote, "COM2"}),
    [](const ::testing::TestParamInfo<NamedCase>& info) { return std::string(info.param.name); });

// Before the drop file is read, nothing tells whether the terminal will be
// the caller's line: an error screen then goes to the system log, and not
// one byte to the terminal, which may well be a caller's.
TEST(TerminalNamedByAnEntryBeforeTheDropFile, AnErrorScreenGoesToTheLogOnly) {
  PrivateSyslog log;
  ASSERT_TRUE(log.Ready()) << log.Why();
  SampleBbs bbs(SampleBbs::Mode::Remote);
  fs::remove(bbs.Door() / "TAVIRON.CFG");
  LineSession session(bbs, OnProgramsTerminal{}, DoorStart(bbs));
  ASSERT_TRUE(session.WaitForEnd());
  EXPECT_EQ(session.ExitCode(), 0);
  EXPECT_EQ(session.Caller().Received(), "");
  // The log's reader takes the datagrams in on a thread of its own.
  session.WaitUntil([&] { return log.Messages().size() >= 2; });
  const std::vector<std::string> messages = log.Messages();
  ASSERT_EQ(messages.size(), 2u) << ::testing::PrintToString(messages);
  EXPECT_EQ(messages[0].rfind("ERROR TAVIRON:   No TAVIRON.CFG was found", 0), 0u) << messages[0];
  EXPECT_EQ(messages[1], "Session ended: after an error");
}

// Every setting the line's driver holds, speeds included.
::testing::AssertionResult SameSettings(const termios& before, const termios& after) {
  if (before.c_iflag == after.c_iflag && before.c_oflag == after.c_oflag &&
      before.c_cflag == after.c_cflag && before.c_lflag == after.c_lflag &&
      std::memcmp(before.c_cc, after.c_cc, sizeof before.c_cc) == 0 &&
      ::cfgetispeed(&before) == ::cfgetispeed(&after) &&
      ::cfgetospeed(&before) == ::cfgetospeed(&after)) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure()
         << std::hex << "iflag " << before.c_iflag << " -> " << after.c_iflag << ", oflag "
         << before.c_oflag << " -> " << after.c_oflag << ", cflag " << before.c_cflag << " -> "
         << after.c_cflag << ", lflag " << before.c_lflag << " -> " << after.c_lflag;
}

// A caller's line of the host's: a pseudo-terminal with the settings any new
// one has, linked as COM1; the test holds both ends.
TEST(LineSettings, ASeparateLineIsGivenBackAsTheDoorFoundIt) {
  SampleBbs bbs(SampleBbs::Mode::Remote);
  int master = -1;
  int slave = -1;
  char name[128] = {};
  ASSERT_EQ(::openpty(&master, &slave, name, nullptr, nullptr), 0);
  ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);
  fs::create_symlink(name, bbs.Door() / "COM1");
  termios before{};
  ASSERT_EQ(::tcgetattr(slave, &before), 0);

  std::string received;
  const auto readLine = [&] {
    char bytes[4096];
    ssize_t count = 0;
    while ((count = ::read(master, bytes, sizeof bytes)) > 0) received.append(bytes, count);
  };
  {
    LineSession session(bbs, false);
    ASSERT_TRUE(session.WaitUntil([&] {
      readLine();
      return received.find("Return to BBS") != std::string::npos;
    })) << received;
    // The line is the door's now: raw, as the caller's program needs it.
    termios during{};
    ASSERT_EQ(::tcgetattr(slave, &during), 0);
    EXPECT_FALSE(SameSettings(before, during));
    ASSERT_EQ(::write(master, "7", 1), 1);
    ASSERT_TRUE(session.WaitUntil([&] {
      readLine();
      return received.find("Returning to BBS") != std::string::npos;
    })) << received;
    // The final screen is far smaller than the line's buffer: the door ends
    // without the test reading on.
    ASSERT_TRUE(session.WaitForEnd()) << session.Local().Dump();
    EXPECT_EQ(session.ExitCode(), 0);
  }
  termios after{};
  ASSERT_EQ(::tcgetattr(slave, &after), 0);
  EXPECT_TRUE(SameSettings(before, after));
  ::close(slave);
  ::close(master);
}

// The host started the door on its own pseudo-terminal, which is the line.
TEST(LineSettings, TheDoorsOwnTerminalIsGivenBackAsTheDoorFoundIt) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  termios fresh{};
  ASSERT_EQ(::tcgetattr(slave, &fresh), 0);
  ::close(slave);
  ::close(master);

  SampleBbs bbs(SampleBbs::Mode::Remote);
  LineSession session(bbs, OnProgramsTerminal{}, DoorStart(bbs));
  ASSERT_TRUE(session.WaitForCaller("Return to BBS")) << session.Caller().Screen().Dump();
  session.Caller().Type("7");
  ASSERT_TRUE(session.WaitForEnd());
  EXPECT_EQ(session.ExitCode(), 0);
  ASSERT_GE(session.ProgramsTerminal(), 0);
  termios after{};
  ASSERT_EQ(::tcgetattr(session.ProgramsTerminal(), &after), 0);
  EXPECT_TRUE(SameSettings(fresh, after));
}

}  // namespace
}  // namespace taviron::e2e
