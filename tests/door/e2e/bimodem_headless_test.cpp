// The bundled transfer program when the door runs without a terminal: its
// standard output is no terminal, so nothing of it may reach any terminal,
// and each file moved gives one line in the system log (the test's private
// one: a mount namespace whose /dev/log is a socket the test reads).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/e2e/line_session.h"
#include "tests/support/e2e/pacing_caller.h"
#include "tests/support/e2e/private_syslog.h"
#include "tests/support/e2e/sample_bbs.h"

namespace taviron::e2e {
namespace {

namespace fs = std::filesystem;

TEST(BimodemHeadless, NothingOnAnyTerminalAndOneSystemLogLinePerFile) {
  PrivateSyslog log;
  ASSERT_TRUE(log.Ready()) << log.Why();
  SampleBbs bbs(SampleBbs::Mode::Remote);
  std::ofstream(bbs.DriveC() / "BBS" / "WORK" / "TRLIST.TMP", std::ios::binary)
      << "C:\\FILES\\COMM\\qmterm24.zip \r\n"
      << "C:\\FILES\\TEXTS\\readme.txt  \r\n";
  const fs::path downloads = bbs.Root() / "caller-downloads";
  fs::create_directories(downloads);
  const fs::path upload = bbs.Root() / "UP.TXT";
  std::ofstream(upload, std::ios::binary) << "uploaded\r\n";

  // A terminal on the program's standard error and input: it must stay silent.
  int watched = -1;
  int watchedSlave = -1;
  ASSERT_EQ(::openpty(&watched, &watchedSlave, nullptr, nullptr, nullptr), 0);
  ::fcntl(watched, F_SETFL, ::fcntl(watched, F_GETFL) | O_NONBLOCK);

  PacingCaller caller(bbs.Door() / "COM1", downloads, {upload},
                      Pacing{.bytesPerSecond = 50'000'000});
  const std::vector<std::string> arguments =
      TransferStart(bbs, {"/U", "@C:\\BBS\\WORK\\TRLIST.TMP"}).arguments;
  const pid_t child = ::fork();
  if (child == 0) {
    ::setsid();
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(watchedSlave, 0);
    ::dup2(null, 1);
    ::dup2(watchedSlave, 2);
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
      argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    if (::chdir(bbs.Door().c_str()) == 0) ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  ::close(watchedSlave);

  std::string onTerminal;
  int status = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    std::vector<pollfd> fds = {{watched, POLLIN, 0}};
    for (int fd : caller.Descriptors()) fds.push_back({fd, POLLIN, 0});
    ::poll(fds.data(), fds.size(), 5);
    caller.Pump();
    char buffer[2048];
    for (ssize_t got; (got = ::read(watched, buffer, sizeof buffer)) > 0;) {
      onTerminal.append(buffer, static_cast<std::size_t>(got));
    }
    if (::waitpid(child, &status, WNOHANG) == child) break;
  }
  ::close(watched);
  ASSERT_TRUE(WIFEXITED(status)) << "the program did not end";
  EXPECT_EQ(WEXITSTATUS(status), 0);

  EXPECT_TRUE(onTerminal.empty()) << onTerminal.size() << " bytes reached a terminal";
  EXPECT_EQ(caller.DownloadSessions(), 1);
  EXPECT_EQ(FileBytes(downloads / "README.TXT"), bbs.Read("FILES/TEXTS/README.TXT"));
  // LOG_USER | LOG_INFO, ident "taviron"; lrzsz's own lines (ident sz or rz,
  // facility uucp, as the system's lrzsz is built) are not this program's.
  const std::vector<std::string> expected = {
      "bimodem: sent C:\\FILES\\COMM\\QMTERM24.ZIP, 6739 bytes in 00:00:0",
      "bimodem: sent C:\\FILES\\TEXTS\\README.TXT, ",
      "bimodem: received C:\\BBS\\UPLOADS\\UP.TXT, 10 bytes in 00:00:0"};
  const auto lines = [&] {
    std::vector<std::string> ours;
    for (const std::string& line : log.Raw()) {
      if (line.find(" taviron[") != std::string::npos) ours.push_back(line);
    }
    return ours;
  };
  // The log's reader may be a moment behind the program's end.
  const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (lines().size() < expected.size() && std::chrono::steady_clock::now() < settled) {
    ::poll(nullptr, 0, 20);
  }
  ::poll(nullptr, 0, 100);
  const std::vector<std::string> logged = lines();
  ASSERT_EQ(logged.size(), expected.size()) << ::testing::PrintToString(log.Raw());
  for (std::size_t i = 0; i < logged.size(); ++i) {
    EXPECT_TRUE(logged[i].starts_with("<14>")) << logged[i];
    EXPECT_NE(logged[i].find(expected[i]), std::string::npos) << logged[i];
  }
}

// A file it cannot use is named in the log with its Linux path and the
// system's reason: the line it cannot open (and it ends with status 2), the
// transfer list it cannot read.
TEST(BimodemHeadless, NamesTheFileItCannotUseWithTheSystemsReason) {
  PrivateSyslog log;
  ASSERT_TRUE(log.Ready()) << log.Why();
  SampleBbs bbs(SampleBbs::Mode::Remote);
  struct Case {
    std::vector<std::string> arguments;
    std::optional<int> status;  // checked where it is the point
    std::string said;
  };
  const Case cases[] = {
      {{"--line", "/no/such/line"},
       2,
       "bimodem: cannot open the line /no/such/line: No such file or directory"},
      {{"/U", "@C:\\BBS\\WORK\\NOPE.TMP", "--line", "/dev/null", "--wait", "1"},
       std::nullopt,
       "bimodem: cannot read the list C:\\BBS\\WORK\\NOPE.TMP (" +
           (bbs.Door() / "drive_c/BBS/WORK/NOPE.TMP").string() + ": No such file or directory)"},
  };
  for (const Case& c : cases) {
    std::vector<std::string> arguments = TransferStart(bbs, c.arguments).arguments;
    const pid_t child = ::fork();
    if (child == 0) {
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
      ::dup2(null, 2);
      std::vector<char*> argv;
      for (std::string& argument : arguments) argv.push_back(argument.data());
      argv.push_back(nullptr);
      if (::chdir(bbs.Door().c_str()) == 0) ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ASSERT_GT(child, 0);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status)) << c.said;
    if (c.status) {
      EXPECT_EQ(WEXITSTATUS(status), *c.status) << c.said;
    }
    const auto said = [&] {
      for (const std::string& line : log.Raw())
        if (line.find(c.said) != std::string::npos) return true;
      return false;
    };
    // The log's reader may be a moment behind the program's end.
    const auto settled = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!said() && std::chrono::steady_clock::now() < settled) ::poll(nullptr, 0, 20);
    EXPECT_TRUE(said()) << c.said << "\n" << ::testing::PrintToString(log.Raw());
  }
}

}  // namespace
}  // namespace taviron::e2e
