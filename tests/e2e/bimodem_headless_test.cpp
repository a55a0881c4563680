// The bundled transfer program when the door runs without a terminal: its
// standard output is no terminal, so nothing of it may reach any terminal,
// and each file moved gives one line in the system log. The program runs in
// a private mount namespace whose /dev/log is a socket this test reads.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/e2e/line_session.h"
#include "tests/e2e/pacing_caller.h"
#include "tests/e2e/sample_bbs.h"

namespace taviron::e2e {
namespace {

namespace fs = std::filesystem;

// In the child: a /dev of its own holding the devices a transfer needs, the
// terminals' /dev/pts, and /dev/log bound to `logSocket`. False on failure.
bool PrivateDev(const fs::path& scratch, const fs::path& logSocket) {
  if (::unshare(CLONE_NEWNS) != 0) return false;
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
  const std::string old = (scratch / "olddev").string();
  ::mkdir(old.c_str(), 0755);
  if (::mount("/dev", old.c_str(), nullptr, MS_BIND | MS_REC, nullptr) != 0) return false;
  if (::mount("tmpfs", "/dev", "tmpfs", 0, "mode=755") != 0) return false;
  for (const char* name : {"null", "zero", "urandom", "random", "full", "tty", "ptmx", "log"}) {
    const std::string target = std::string("/dev/") + name;
    const int made = ::open(target.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0644);
    if (made < 0) return false;
    ::close(made);
    const std::string source =
        std::strcmp(name, "log") == 0 ? logSocket.string() : old + "/" + name;
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  }
  ::mkdir("/dev/pts", 0755);
  return ::mount((old + "/pts").c_str(), "/dev/pts", nullptr, MS_BIND | MS_REC, nullptr) == 0;
}

// The lines that arrived at the log socket from this program; lrzsz's own
// (ident sz or rz, facility uucp, as the system's lrzsz is configured) are
// left out.
void Collect(int log, std::vector<std::string>& logged) {
  char buffer[2048];
  for (ssize_t got; (got = ::recv(log, buffer, sizeof buffer, 0)) > 0;) {
    const std::string line(buffer, static_cast<std::size_t>(got));
    if (line.find(" taviron[") != std::string::npos) logged.push_back(line);
  }
}

TEST(BimodemHeadless, NothingOnAnyTerminalAndOneSystemLogLinePerFile) {
  if (::geteuid() != 0) GTEST_SKIP() << "a private mount namespace needs root";
  SampleBbs bbs(SampleBbs::Mode::Remote);
  std::ofstream(bbs.DriveC() / "BBS" / "WORK" / "TRLIST.TMP", std::ios::binary)
      << "C:\\FILES\\COMM\\qmterm24.zip \r\n"
      << "C:\\FILES\\TEXTS\\readme.txt  \r\n";
  const fs::path downloads = bbs.Root() / "caller-downloads";
  fs::create_directories(downloads);
  const fs::path upload = bbs.Root() / "UP.TXT";
  std::ofstream(upload, std::ios::binary) << "uploaded\r\n";

  const fs::path logSocket = bbs.Root() / "log.sock";
  const int log = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  ASSERT_GE(log, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, logSocket.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(log, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);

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
    if (!PrivateDev(bbs.Root(), logSocket)) ::_exit(90);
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
  std::vector<std::string> logged;
  int status = -1;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (std::chrono::steady_clock::now() < deadline) {
    std::vector<pollfd> fds = {{watched, POLLIN, 0}, {log, POLLIN, 0}};
    for (int fd : caller.Descriptors()) fds.push_back({fd, POLLIN, 0});
    ::poll(fds.data(), fds.size(), 5);
    caller.Pump();
    char buffer[2048];
    for (ssize_t got; (got = ::read(watched, buffer, sizeof buffer)) > 0;) {
      onTerminal.append(buffer, static_cast<std::size_t>(got));
    }
    Collect(log, logged);
    if (::waitpid(child, &status, WNOHANG) == child) break;
  }
  Collect(log, logged);
  ::close(log);
  ::close(watched);
  ASSERT_TRUE(WIFEXITED(status)) << "the program did not end";
  ASSERT_NE(WEXITSTATUS(status), 90) << "no private mount namespace";
  EXPECT_EQ(WEXITSTATUS(status), 0);

  EXPECT_TRUE(onTerminal.empty()) << onTerminal.size() << " bytes reached a terminal";
  EXPECT_EQ(caller.DownloadSessions(), 1);
  EXPECT_EQ(FileBytes(downloads / "README.TXT"), bbs.Read("FILES/TEXTS/README.TXT"));
  // LOG_USER | LOG_INFO, ident "taviron" with the process number.
  const std::vector<std::string> expected = {
      "bimodem: sent C:\\FILES\\COMM\\QMTERM24.ZIP, ",
      "bimodem: sent C:\\FILES\\TEXTS\\README.TXT, ",
      "bimodem: received C:\\BBS\\UPLOADS\\UP.TXT, 10 bytes in 00:00:0"};
  std::string all;
  for (const std::string& line : logged) all += line + "\n";
  ASSERT_EQ(logged.size(), expected.size()) << all;
  for (std::size_t i = 0; i < logged.size(); ++i) {
    EXPECT_TRUE(logged[i].starts_with("<14>")) << logged[i];
    EXPECT_NE(logged[i].find(expected[i]), std::string::npos) << logged[i];
  }
}

}  // namespace
}  // namespace taviron::e2e
