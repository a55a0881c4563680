// The local console decision: a table over the facts of the door's standard
// input and output and of the line's devices, and the gathering of those
// facts on a real pseudo-terminal, where /dev/tty, /proc/self/fd/N and
// /dev/pts/N must all come out as one device.
#include "layers/platform/linux/terminal/local_console_choice.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace taviron::platform::linux_host {
namespace {

DeviceFacts Terminal(unsigned minor) {
  return {.present = true, .terminal = true, .character = true, .rdev = makedev(136, minor)};
}
DeviceFacts File(ino_t ino) {
  return {.present = true, .terminal = false, .character = false, .dev = 8, .ino = ino};
}
const DeviceFacts kMissing{};

struct ChoiceCase {
  const char* name;
  DeviceFacts input;
  DeviceFacts output;
  std::vector<DeviceFacts> lines;
  LocalConsole expected;
};

TEST(LocalConsoleChoice, FollowsTheFacts) {
  const ChoiceCase cases[] = {
      {"separate line", Terminal(1), Terminal(1), {Terminal(7), kMissing}, LocalConsole::Terminal},
      {"no line entry at all",
       Terminal(1),
       Terminal(1),
       {kMissing, kMissing},
       LocalConsole::Terminal},
      {"COM1 is the terminal",
       Terminal(1),
       Terminal(1),
       {Terminal(1), kMissing},
       LocalConsole::TerminalIsLine},
      {"COM2 is the terminal",
       Terminal(1),
       Terminal(1),
       {Terminal(7), Terminal(1)},
       LocalConsole::TerminalIsLine},
      {"line is standard output only",
       Terminal(1),
       Terminal(2),
       {Terminal(2)},
       LocalConsole::TerminalIsLine},
      {"standard input is a file", File(40), Terminal(1), {Terminal(7)}, LocalConsole::NoTerminal},
      {"standard output is a file", Terminal(1), File(40), {Terminal(7)}, LocalConsole::NoTerminal},
      {"closed descriptors", kMissing, kMissing, {Terminal(7)}, LocalConsole::NoTerminal},
      {"no terminal and the line named",
       File(40),
       File(40),
       {Terminal(1)},
       LocalConsole::NoTerminal},
  };
  for (const ChoiceCase& c : cases) {
    EXPECT_EQ(ChooseLocalConsole(c.input, c.output, c.lines), c.expected) << c.name;
  }
}

TEST(LocalConsoleChoice, ComparesDevicesNotNames) {
  EXPECT_TRUE(SameDevice(Terminal(3), Terminal(3)));
  EXPECT_FALSE(SameDevice(Terminal(3), Terminal(4)));
  // A file is known by its inode; equal numbers of different kinds are not one.
  EXPECT_TRUE(SameDevice(File(9), File(9)));
  EXPECT_FALSE(SameDevice(File(9), File(10)));
  DeviceFacts fileWithRdev = File(9);
  fileWithRdev.rdev = makedev(136, 3);
  EXPECT_FALSE(SameDevice(fileWithRdev, Terminal(3)));
  EXPECT_FALSE(SameDevice(kMissing, kMissing));
}

// In a child of its own session with a new pseudo-terminal as controlling
// terminal: every name of that terminal gives the same facts, another
// terminal does not, and the whole choice sees the line as the terminal.
TEST(LocalConsoleChoice, EveryNameOfTheControllingTerminalIsOneDevice) {
  int master = -1;
  int slave = -1;
  ASSERT_EQ(::openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
  int otherMaster = -1;
  int otherSlave = -1;
  ASSERT_EQ(::openpty(&otherMaster, &otherSlave, nullptr, nullptr, nullptr), 0);
  const std::string otherName = ::ttyname(otherSlave);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // Exit codes name the first failed check.
    if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(10);
    ::dup2(slave, STDIN_FILENO);
    ::dup2(slave, STDOUT_FILENO);
    const DeviceFacts own = FactsOfDescriptor(STDIN_FILENO);
    if (!own.terminal || !own.character) ::_exit(11);
    if (!SameDevice(FactsOfPath("/dev/tty"), own)) ::_exit(12);
    if (!SameDevice(FactsOfPath("/proc/self/fd/0"), own)) ::_exit(13);
    if (!SameDevice(FactsOfPath(::ttyname(STDIN_FILENO)), own)) ::_exit(14);
    if (SameDevice(FactsOfPath(otherName), own)) ::_exit(15);
    // The descriptor opened through /dev/tty resolves too.
    const int indirect = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    if (indirect < 0 || !SameDevice(FactsOfDescriptor(indirect), own)) ::_exit(16);
    if (FindLocalConsole({"/dev/tty"}) != LocalConsole::TerminalIsLine) ::_exit(17);
    if (FindLocalConsole({otherName, "/nonexistent/COM2"}) != LocalConsole::Terminal) ::_exit(18);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  for (int fd : {master, slave, otherMaster, otherSlave}) ::close(fd);
}

// Without a controlling terminal /dev/tty names nothing, and a door whose
// standard input is not a terminal has no local console.
TEST(LocalConsoleChoice, NoTerminalAtAll) {
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (::setsid() < 0) ::_exit(10);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, STDIN_FILENO);
    ::dup2(null, STDOUT_FILENO);
    if (FactsOfPath("/dev/tty").present) ::_exit(11);
    if (FindLocalConsole({"/dev/tty"}) != LocalConsole::NoTerminal) ::_exit(12);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace taviron::platform::linux_host
