// The built door on a sample BBS whose FLSEARCH.BBS and LIMITS.BBS the built
// taviron-areas wrote: the download selection lists exactly the areas the
// text opens to the sample caller (level 50, flags A1 and A3).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "tests/support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Makes a sample BBS in a temporary directory, has taviron-areas turn an area text into its system
// files, then runs the door there and checks the text it prints. Both tools and the door are found
// through TAVIRON_BUILD_DIR. DoorOnPty owns the child process and the master end of its terminal,
// and gathers output in one string that is never cleared, so later checks search all that has been
// read since the start.
fs::path BuildDir() {
  const char* dir = std::getenv("TAVIRON_BUILD_DIR");
  if (dir == nullptr) throw std::runtime_error("TAVIRON_BUILD_DIR is not set");
  return dir;
}

// The door at its local console on a pseudo-terminal of 80x25.
class DoorOnPty {
 public:
  explicit DoorOnPty(const fs::path& directory) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    // Built before the fork, so an unset build directory throws in the test process and not in the
    // child.
    const std::string program = (BuildDir() / "taviron").string();
    pid_ = ::forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) throw std::runtime_error("forkpty");
    if (pid_ == 0) {
      // _exit skips the exit handlers and stream flushing that the child copied from the test
      // process. The parent sees a failed start as output that ends.
      if (::chdir(directory.c_str()) != 0) ::_exit(127);
      ::setenv("TERM", "xterm", 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }
  ~DoorOnPty() {
    // HangUp leaves -1 here; besides skipping a child already reaped, the check keeps kill from
    // getting -1, which would signal every process this user may signal.
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) ::close(master_);
  }

  // Reads until `text` has appeared, for at most 20 seconds.
  bool WaitFor(const std::string& text) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The whole string is searched after each read, so a text split across two reads is still
    // found and one that came earlier returns at once.
    while (seen_.find(text) == std::string::npos) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
      char buffer[4096];
      const ssize_t got = ::read(master_, buffer, sizeof buffer);
      // On Linux the master fails with EIO once the child has closed its end, so a door that exits
      // early ends the wait before the deadline.
      if (got <= 0) return false;
      seen_.append(buffer, static_cast<std::size_t>(got));
    }
    return true;
  }
  void Type(const std::string& keys) {
    ASSERT_EQ(::write(master_, keys.data(), keys.size()), static_cast<ssize_t>(keys.size()));
  }
  // Hangs up as a host does and returns the exit status.
  int HangUp() {
    ::kill(pid_, SIGHUP);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
    // A door killed by the signal instead of exiting gives -1, so expecting 0 means that it
    // handled SIGHUP.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  const std::string& Seen() const { return seen_; }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  std::string seen_;
};

TEST(DoorRunsWrittenAreas, SelectionListsTheAreasTheTextOpensToTheCaller) {
  const taviron::fixtures::TempDir temp("areas-door");
  const fs::path root = temp.Path();
  const std::string sample =
      (BuildDir() / "taviron-sample").string() + " '" + root.string() + "' --local >/dev/null";
  ASSERT_EQ(std::system(sample.c_str()), 0);

  // Level 50 meets 50 but not 51, and A1 with A3 meets the last area but not B2. The temporary
  // stream closes at the end of the statement, so the text is on disk before the tool runs.
  std::ofstream(root / "areas.txt") << "area 50 A1    C:\\FILES Qwerty lounge\n"
                                       "area 51 -     C:\\FILES Hidden vault\n"
                                       "area 0  B2    C:\\FILES Flagged den\n"
                                       "area 0  A1,A3 C:\\FILES Zebra corner\n"
                                       "limits 0 1 1\n";
  const std::string write = (BuildDir() / "taviron-areas").string() + " '" +
                            (root / "areas.txt").string() + "' '" + (root / "c" / "BBS").string() +
                            "'";
  ASSERT_EQ(std::system(write.c_str()), 0);

  {
    DoorOnPty door(root / "door");
    ASSERT_TRUE(door.WaitFor("Return to BBS")) << door.Seen();
    door.Type("1");
    // The last area in the text is awaited, so that the earlier ones have had their turn before
    // the checks for absent names.
    ASSERT_TRUE(door.WaitFor("Zebra corner")) << door.Seen();
    EXPECT_NE(door.Seen().find("Qwerty lounge"), std::string::npos);
    EXPECT_EQ(door.Seen().find("Hidden vault"), std::string::npos);
    EXPECT_EQ(door.Seen().find("Flagged den"), std::string::npos);
    EXPECT_EQ(door.HangUp(), 0);
  }
}

}  // namespace
