// A second door started in the directory of a door that runs (a node started
// twice, or an orphan left behind by a killed adapter) touches nothing there:
// it logs why and ends with code 0, and the first door goes on undisturbed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>

#include "tests/support/e2e/line_session.h"
#include "tests/support/e2e/private_syslog.h"
#include "tests/support/e2e/reliability_door.h"

namespace taviron::e2e {
namespace {

namespace fs = std::filesystem;

// Every entry under `root` with its kind, contents and modification time.
std::map<std::string, std::string> Snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) {
    std::ostringstream state;
    const fs::file_status status = entry.symlink_status();
    state << static_cast<int>(status.type()) << ' ';
    if (status.type() == fs::file_type::regular) {
      state << entry.last_write_time().time_since_epoch().count() << ' '
            << std::ifstream(entry.path(), std::ios::binary).rdbuf();
    }
    entries[entry.path().string()] = state.str();
  }
  return entries;
}

// The door run in `directory` with no terminal at all, as under a daemon;
// its exit status once it has ended (-1 if it had to be killed).
int RunHeadlessDoor(const fs::path& directory) {
  const std::string door = (BuildDirectory() / "taviron").string();
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_RDWR);
    for (int fd : {0, 1, 2}) ::dup2(null, fd);
    if (::chdir(directory.c_str()) == 0) ::execl(door.c_str(), door.c_str(), nullptr);
    ::_exit(127);
  }
  int status = 0;
  const auto deadline = std::chrono::steady_clock::now() + DoorOnLine::kPatience;
  while (::waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return status;
}

TEST(OneDoorPerDirectory, ASecondDoorTouchesNothingLogsWhyAndEnds) {
  PrivateSyslog log;
  ASSERT_TRUE(log.Ready()) << log.Why();
  SampleBbs bbs(SampleBbs::Mode::Remote);
  DoorOnLine first(bbs);
  ASSERT_NO_FATAL_FAILURE(ReachPlace(first, "", "Return to BBS"));
  const auto before = Snapshot(bbs.Root());

  const int status = RunHeadlessDoor(bbs.Door());
  ASSERT_TRUE(WIFEXITED(status)) << status;
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(Snapshot(bbs.Root()), before);
  EXPECT_EQ(log.Messages(), (std::vector<std::string>{"not started: another door is running in " +
                                                      bbs.Door().string()}));

  // The first door still serves its caller, and once it has ended the
  // directory is free again.
  const std::size_t sent = first.Line().size();
  ASSERT_TRUE(first.CallerTypes("5"));
  EXPECT_TRUE(first.WaitUntil([&] { return first.Line().size() > sent + 100; }));
  first.TypeLocal(kLocalAltH);
  ASSERT_EQ(first.WaitForExit(), 0);
  const int directory = ::open(bbs.Door().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  ASSERT_GE(directory, 0);
  EXPECT_EQ(::flock(directory, LOCK_EX | LOCK_NB), 0) << "the lock outlived the door";
  ::close(directory);
}

}  // namespace
}  // namespace taviron::e2e
