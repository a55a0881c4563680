// Starting the door between the two terminals of the reliability tests.
#include "tests/support/e2e/reliability_door.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "tests/support/e2e/line_session.h"
#include "tests/support/e2e/persons_pace.h"

namespace taviron::e2e {

// Runs the door between two pseudo-terminals, one as its console and one as the caller's line, and
// lets tests drive and watch both. The constructor sets the line raw, links it as COM1 and forks
// the door on the console. Pump moves the output of both into buffers and the local screen;
// WaitUntil calls it between checks, and the other waits and CallerTypes are built on that. The
// free functions further down combine these waits into test steps.
DoorOnLine::DoorOnLine(const SampleBbs& bbs, const std::vector<std::string>& environment) {
  if (::openpty(&lineMaster_, &lineSlave_, nullptr, nullptr, nullptr) != 0) {
    throw std::runtime_error("no pseudo-terminal for the line");
  }
  termios raw{};
  ::tcgetattr(lineSlave_, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(lineSlave_, TCSANOW, &raw);
  ::fcntl(lineMaster_, F_SETFL, ::fcntl(lineMaster_, F_GETFL) | O_NONBLOCK);
  ::fcntl(lineMaster_, F_SETFD, FD_CLOEXEC);
  ::fcntl(lineSlave_, F_SETFD, FD_CLOEXEC);
  const std::filesystem::path link = bbs.Door() / "COM1";
  // create_symlink throws if the name is taken, so a COM1 left from before goes first.
  std::filesystem::remove(link);
  lineDevice_ = ::ttyname(lineSlave_);
  std::filesystem::create_symlink(lineDevice_, link);

  const std::string program = (BuildDirectory() / "taviron").string();
  const std::string directory = bbs.Door().string();
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  pid_ = ::forkpty(&console_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    ::setenv("TERM", "xterm-256color", 1);
    ::setenv("LANG", "C.UTF-8", 1);
    ::setenv("LC_ALL", "C.UTF-8", 1);
    ::unsetenv("LINES");
    ::unsetenv("COLUMNS");
    // Applied after the defaults above, so a setting can replace them; "TERM=ansi" splits at its
    // first '=' into TERM and ansi.
    for (const std::string& setting : environment) {
      const std::size_t equals = setting.find('=');
      ::setenv(setting.substr(0, equals).c_str(), setting.substr(equals + 1).c_str(), 1);
    }
    if (::chdir(directory.c_str()) == 0) ::execl(program.c_str(), program.c_str(), nullptr);
    ::_exit(127);
  }
  if (pid_ < 0) throw std::runtime_error("cannot start the door");
  ::fcntl(console_, F_SETFL, ::fcntl(console_, F_GETFL) | O_NONBLOCK);
  ::fcntl(console_, F_SETFD, FD_CLOEXEC);
}

DoorOnLine::~DoorOnLine() {
  // exitCode_ is set once WaitForExit has reaped the door; after that the pid may belong to
  // another process and must not be killed.
  if (!exitCode_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  for (int fd : {console_, lineMaster_, lineSlave_}) {
    if (fd >= 0) ::close(fd);
  }
}

void DoorOnLine::Pump(int waitMs) {
  pollfd watched[2] = {{console_, POLLIN, 0}, {lineClosed_ ? -1 : lineMaster_, POLLIN, 0}};
  ::poll(watched, 2, waitMs);
  char buffer[16384];
  for (;;) {
    const ssize_t got = console_ < 0 ? -1 : ::read(console_, buffer, sizeof buffer);
    if (got <= 0) break;
    consoleBytes_.append(buffer, static_cast<std::size_t>(got));
    local_.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    const std::string replies = local_.TakeReplies();
    if (!replies.empty()) [[maybe_unused]]
      auto put = ::write(console_, replies.data(), replies.size());
  }
  while (!lineClosed_ && lineMaster_ >= 0) {
    const ssize_t got = ::read(lineMaster_, buffer, sizeof buffer);
    if (got > 0) {
      line_.append(buffer, static_cast<std::size_t>(got));
      // The door has the line open now: its closing will show from here on.
      if (lineSlave_ >= 0) ::close(lineSlave_), lineSlave_ = -1;
      continue;
    }
    // A master read gives EIO when no slave is open, so this counts as the door closing the line
    // only after our own slave end is gone.
    if (got < 0 && errno == EIO && lineSlave_ < 0) lineClosed_ = true;
    break;
  }
}

void DoorOnLine::TypeLocal(std::string_view keys) {
  while (!keys.empty()) {
    const ssize_t put = ::write(console_, keys.data(), keys.size());
    if (put <= 0) return;
    keys.remove_prefix(static_cast<std::size_t>(put));
  }
}

std::size_t DoorOnLine::Offer(std::string_view bytes) {
  if (lineMaster_ < 0 || bytes.empty()) return 0;
  const ssize_t put = ::write(lineMaster_, bytes.data(), bytes.size());
  return put > 0 ? static_cast<std::size_t>(put) : 0;
}

bool DoorOnLine::CallerTypes(std::string_view keys) {
  return TypeAtAPersonsPace(
      keys, [&](std::string_view key) { Offer(key); }, [&] { return line_.size(); },
      [&](const std::function<bool()>& done, Limit limit) { return WaitUntil(done, limit); });
}

// Opens the line's device afresh and asks how many bytes sit in its input queue: those the caller
// sent and the door has not read. It takes none of them, and gives 0 when the device cannot be
// opened.
std::size_t DoorOnLine::LineBacklog() const {
  const int device = ::open(lineDevice_.c_str(), O_RDONLY | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  int waiting = 0;
  if (device >= 0) {
    ::ioctl(device, FIONREAD, &waiting);
    ::close(device);
  }
  return static_cast<std::size_t>(std::max(waiting, 0));
}

void DoorOnLine::HangUp() {
  for (int* fd : {&lineMaster_, &lineSlave_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

bool DoorOnLine::WaitUntil(const std::function<bool()>& done, Limit limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Pump(5);
  }
}

bool DoorOnLine::WaitForLocal(std::string_view text, Limit limit) {
  return WaitUntil([&] { return local_.Shows(text); }, limit);
}

bool DoorOnLine::WaitForLine(std::string_view text, Limit limit) {
  // The search covers everything received so far, so text from an earlier screen satisfies it at
  // once.
  return WaitUntil([&] { return line_.find(text) != std::string::npos; }, limit);
}

std::optional<int> DoorOnLine::WaitForExit(Limit limit) {
  WaitUntil(
      [&] {
        int status = 0;
        if (!exitCode_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
          exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return exitCode_.has_value();
      },
      limit);
  // The door may have written its last output just before it ended; one more pass without waiting
  // picks it up.
  Pump(0);
  return exitCode_;
}

termios DoorOnLine::ConsoleModes() const {
  termios modes{};
  ::tcgetattr(console_, &modes);
  return modes;
}

long DoorOnLine::StatusKb(std::string_view field) const {
  std::ifstream status("/proc/" + std::to_string(pid_) + "/status");
  std::string line;
  while (std::getline(status, line)) {
    // For the field "VmRSS:" and a line "VmRSS:    5120 kB", atol starts after the colon, skips
    // the blanks and gives 5120. The field must include its colon, or atol stops there and gives
    // 0.
    if (line.starts_with(field)) return std::atol(line.c_str() + field.size());
  }
  return -1;
}

// A failed ASSERT returns from this function only, so the calling test goes on unless it checks
// for a fatal failure.
void ReachPlace(DoorOnLine& door, std::string_view keys, std::string_view shows) {
  ASSERT_TRUE(door.WaitForLine("Return to BBS"));
  ASSERT_TRUE(door.WaitForLocal("Toggle Status Border")) << door.Local().Dump();
  ASSERT_TRUE(door.CallerTypes(keys));
  ASSERT_TRUE(door.WaitForLocal(shows)) << door.Local().Dump();
}

void InstallReportingProgram(const SampleBbs& bbs) {
  const std::filesystem::path program = bbs.DriveC() / "BIMODEM" / "BIMODEM";
  std::filesystem::remove(program);
  // The backslashes are unescaped twice, by C++ and then by the shell's printf: four here are two
  // in the script and one in the log line, as in C:\FILES.
  std::ofstream(program)
      << "#!/bin/sh\n"
         "printf '  22-Dec-25S     5000 00:00:03 C:\\\\FILES\\\\COMM\\\\X.ZIP\\r\\n'"
         " >> ../c/BIMODEM/BIMODEM.LOG\n";
  std::filesystem::permissions(program, std::filesystem::perms::owner_all);
}

void RunTransferFromTheMenu(DoorOnLine& door) {
  ASSERT_TRUE(door.CallerTypes("2"));
  ASSERT_TRUE(door.WaitForLine("to Logoff after Download!")) << door.Local().Dump();
  // The menu's text may already be in the line from before, so the search starts at what arrives
  // after this point.
  const std::size_t sentBefore = door.Line().size();
  ASSERT_TRUE(door.CallerTypes("\r"));
  ASSERT_TRUE(door.WaitUntil([&] {
    return door.Line().find("SELECT THINGS TO DO:", sentBefore) != std::string::npos;
  })) << door.Local().Dump();
}

void ExpectSysopEndsTheSession(DoorOnLine& door, const std::string& statusRow) {
  door.TypeLocal(kLocalF1);
  // statusRow must be row 25 as it stood before the key; any difference counts as a change.
  EXPECT_TRUE(door.WaitUntil([&] { return door.Local().Row(25) != statusRow; }))
      << door.Local().Dump();
  door.TypeLocal(kLocalAltH);
  EXPECT_TRUE(door.WaitForLocal("Terminated by SysOp!")) << door.Local().Dump();
  EXPECT_EQ(door.WaitForExit(), 0);
}

}  // namespace taviron::e2e
