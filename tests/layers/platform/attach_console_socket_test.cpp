// The attach console's socket in a private directory: made for the door's
// user alone, removed at the end, a stale one replaced but a live one or
// another file left alone, none in a directory others may write, and another
// user refused without a byte.
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/layers/platform/attach_console_fixture.h"

namespace taviron::platform::linux_host::attach_test {
namespace {

TEST_F(AttachConsoleTest, SocketIsTheUsersAloneAndGoesAtTheEnd) {
  Open();
  struct stat made {};
  ASSERT_EQ(::lstat(Socket().c_str(), &made), 0);
  EXPECT_TRUE(S_ISSOCK(made.st_mode));
  EXPECT_EQ(made.st_mode & 07777, 0600u);
  console_->Shutdown();
  EXPECT_FALSE(fs::exists(fs::symlink_status(Socket())));
}

TEST_F(AttachConsoleTest, StaleSocketIsReplacedButALiveOneOrAnotherFileIsNot) {
  {
    // A door that died leaves its socket behind, bound to nobody.
    Client none(Socket());
    const int dead = ::socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", Socket().c_str());
    ASSERT_EQ(::bind(dead, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ::close(dead);
  }
  Open();
  Client sysop(Socket());
  ASSERT_TRUE(sysop.Connected());
  EXPECT_TRUE(Attach(sysop, "first"));

  // A second door in the same directory leaves the live socket alone.
  std::string why;
  EXPECT_EQ(AttachConsole::Open(why), nullptr);
  EXPECT_NE(why.find("another door"), std::string::npos) << why;
  console_->Shutdown();

  // Something else of that name is the sysop's, not ours to remove.
  { std::ofstream(Socket()) << "notes"; }
  EXPECT_EQ(AttachConsole::Open(why), nullptr);
  EXPECT_TRUE(fs::is_regular_file(Socket()));
}

TEST_F(AttachConsoleTest, DirectoryWritableByOthersGetsNoSocket) {
  for (const fs::perms open : {fs::perms::group_write, fs::perms::others_write}) {
    fs::permissions(directory_, fs::perms::owner_all | open);
    std::string why;
    EXPECT_EQ(AttachConsole::Open(why), nullptr);
    EXPECT_NE(why.find("writable"), std::string::npos) << why;
    EXPECT_FALSE(fs::exists(fs::symlink_status(Socket())));
  }
}

TEST_F(AttachConsoleTest, AnotherUserIsRefusedWithoutAByte) {
  Open();
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || nobody == nullptr) GTEST_SKIP() << "needs root and the user nobody";
  // First as the socket is: mode 0600 keeps the other user out.
  // Then with the socket opened to all, so that only the credentials check
  // stands between that user and the screen.
  for (const bool opened : {false, true}) {
    SCOPED_TRACE(opened);
    fs::permissions(directory_,
                    fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
    if (opened) fs::permissions(Socket(), fs::perms::all);
    int report[2];
    ASSERT_EQ(::pipe(report), 0);
    const pid_t child = ::fork();
    if (child == 0) {
      // 0: refused at connect; 1: connected, then closed without a byte;
      // 2: anything else.
      char outcome = 3;
      if (::setgid(nobody->pw_gid) == 0 && ::setuid(nobody->pw_uid) == 0) {
        Client stranger(Socket());
        if (!stranger.Connected()) {
          outcome = 0;
        } else {
          stranger.Hello("stranger");
          pollfd readable{stranger.Descriptor(), POLLIN, 0};
          ::poll(&readable, 1, 5000);
          // The end of the connection, or its reset (the door closed it
          // with the hello unread), and not a byte before it.
          char byte;
          const ssize_t got = ::recv(stranger.Descriptor(), &byte, 1, 0);
          outcome = got == 0 || (got < 0 && errno == ECONNRESET) ? 1 : 2;
        }
      }
      [[maybe_unused]] const auto sent = ::write(report[1], &outcome, 1);
      ::_exit(0);
    }
    ::close(report[1]);
    char outcome = 9;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
      pollfd done{report[0], POLLIN, 0};
      if (::poll(&done, 1, 10) > 0) break;
      console_->Serve();
    }
    ASSERT_EQ(::read(report[0], &outcome, 1), 1);
    ::close(report[0]);
    ::waitpid(child, nullptr, 0);
    EXPECT_EQ(outcome, opened ? 1 : 0);
  }
  // The door's own user still attaches.
  Client sysop(Socket());
  EXPECT_TRUE(Attach(sysop, "sysop"));
}

}  // namespace
}  // namespace taviron::platform::linux_host::attach_test
