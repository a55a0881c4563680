// taviron-console beside doors that are not the usual one: a door with a
// terminal of its own (no socket), and a door of the test's own making that
// is slow to answer or sends garbage.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "layers/console_protocol/console_protocol.h"
#include "layers/console_protocol/screen_frame.h"
#include "tests/programs/taviron-console/hosted_door.h"

namespace taviron::e2e {
namespace {

namespace fs = std::filesystem;
namespace cp = console_protocol;

TEST(ConsoleSocket, DoorWithATerminalOfItsOwnMakesNone) {
  // The caller on a separate line, the door on a terminal of its own: it
  // draws its local console there and offers no socket.
  SampleBbs bbs(SampleBbs::Mode::Remote);
  // The test keeps the master side of the caller's line. O_NOCTTY keeps it from becoming the
  // test's controlling terminal, and O_NONBLOCK lets the draining loop below stop when nothing is
  // waiting.
  const int line = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  ASSERT_GE(line, 0);
  ASSERT_EQ(::grantpt(line), 0);
  // The other side cannot be opened until it is unlocked, so this comes before the door gets its
  // COM1.
  ASSERT_EQ(::unlockpt(line), 0);
  fs::create_symlink(::ptsname(line), bbs.Door() / "COM1");
  ProgramStart start;
  start.arguments = {Built("taviron")};
  start.directory = bbs.Door().string();
  start.environment = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  PtyProcess door(start);
  VtermScreen local(VtermScreen::Encoding::Utf8);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!local.Shows(kHotKeys) && std::chrono::steady_clock::now() < deadline) {
    pollfd readable{door.Terminal(), POLLIN, 0};
    ::poll(&readable, 1, 50);
    std::string fresh;
    door.Read(fresh);
    local.Feed(fresh);
    door.Write(local.TakeReplies());
    char drained[4096];
    // The caller's output is thrown away, but it must be read: a full line could block the door
    // before it draws its local console.
    while (::read(line, drained, sizeof drained) > 0) {
    }
  }
  ASSERT_TRUE(local.Shows(kHotKeys)) << local.Dump();
  // Looked at only after the hot keys are on the screen, since a missing socket would prove
  // nothing about a door still starting. symlink_status does not follow links, so even a dangling
  // link of that name would count.
  EXPECT_FALSE(fs::exists(fs::symlink_status(bbs.Door() / "taviron-console.sock")));
  ::close(line);
}

// A door of the test's own making on a socket in a private directory, to
// see what taviron-console does with a door that is slow or talks garbage.
class HomemadeDoor : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name over the X's, so this has to be a writable array.
    char name[] = "/tmp/taviron-fake-door-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    directory_ = name;
    listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s",
                  (directory_ / "taviron-console.sock").c_str());
    ASSERT_EQ(::bind(listening_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    // Listening starts before the console does, so its connection can wait in the queue until
    // Answer accepts it.
    ASSERT_EQ(::listen(listening_, 1), 0);
    ProgramStart start;
    start.arguments = {Built("taviron-console"), directory_.string()};
    start.directory = "/";
    start.environment = ConsoleEnvironment();
    start.rows = kConsoleRows;
    console_ = std::make_unique<SysopConsole>(start);
  }
  void TearDown() override {
    // The console ends before its socket and directory are taken away.
    console_.reset();
    if (peer_ >= 0) ::close(peer_);
    ::close(listening_);
    fs::remove_all(directory_);
  }
  bool PumpUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (std::chrono::steady_clock::now() < deadline) {
      console_->Pump();
      if (done()) return true;
      // Once the terminal is below 0, poll ignores this entry and simply waits the 20 ms.
      pollfd readable{console_->Program().Terminal(), POLLIN, 0};
      ::poll(&readable, 1, 20);
    }
    return false;
  }
  // Takes the connection and the hello.
  void Answer() {
    // The console is pumped while the test waits, and accept is called only when a connection is
    // ready, so it does not block.
    ASSERT_TRUE(PumpUntil([&] {
      pollfd ready{listening_, POLLIN, 0};
      return ::poll(&ready, 1, 0) > 0;
    }));
    peer_ = ::accept(listening_, nullptr, nullptr);
    ASSERT_GE(peer_, 0);
    // The reader outlives the single passes, so a hello that arrives in pieces is put together
    // across several of them.
    cp::MessageReader reader;
    ASSERT_TRUE(PumpUntil([&] {
      char bytes[512];
      // MSG_DONTWAIT returns -1 when nothing has come, and the pass ends without feeding the
      // reader. One message is taken per pass, and one of another type is dropped.
      const ssize_t count = ::recv(peer_, bytes, sizeof bytes, MSG_DONTWAIT);
      if (count > 0) reader.Feed(std::string_view(bytes, static_cast<std::size_t>(count)));
      const auto message = reader.Next();
      return message && message->type == cp::Type::Hello;
    }));
  }
  void Send(const std::string& bytes) {
    // With MSG_NOSIGNAL a console that has already gone gives a failed assertion here, where
    // SIGPIPE would kill the whole test program.
    ASSERT_EQ(::send(peer_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  bool Ended() {
    return PumpUntil([&] { return console_->Program().Ended(); });
  }

  fs::path directory_;
  int listening_ = -1;
  int peer_ = -1;
  std::unique_ptr<SysopConsole> console_;
};

std::string FrameOf(const std::string& firstRow) {
  cp::ScreenState screen;
  for (std::size_t at = 0; at < firstRow.size(); ++at) {
    // Rows and columns count from 1: the 19 characters of "A SLOW DOOR AT LAST" fill columns 1 to
    // 19 of row 1.
    screen.At(1, static_cast<int>(at) + 1).character = static_cast<std::uint8_t>(firstRow[at]);
  }
  return cp::Frame(cp::Type::Screen, cp::EncodeFrame(nullptr, screen));
}

TEST_F(HomemadeDoor, SlowDoorIsWaitedForAndItsScreenShown) {
  Answer();
  // The hello has been read but not answered, which holds the console in its waiting state until
  // the Send below.
  ASSERT_TRUE(PumpUntil([&] { return console_->Screen().Shows("Waiting for the door to answer"); }))
      << console_->Screen().Dump();
  // Welcome, screen and bye go out in one send, so the console has to split them itself and still
  // show the screen before it ends.
  Send(cp::EncodeWelcome({cp::kVersion, cp::WelcomeState::Attached, ""}) +
       FrameOf("A SLOW DOOR AT LAST") + cp::EncodeBye({cp::ByeReason::SessionEnded, ""}));
  ASSERT_TRUE(Ended());
  EXPECT_EQ(console_->Program().ExitCode(), 0);
  EXPECT_TRUE(console_->Screen().Shows("A SLOW DOOR AT LAST")) << console_->Screen().Dump();
  EXPECT_TRUE(console_->Screen().Shows("The door's session has ended."));
}

TEST_F(HomemadeDoor, GarbageFromTheDoorEndsTheConsoleWithAnError) {
  struct Case {
    const char* what;
    std::string afterWelcome;
  };
  // Three kinds of bad input: a screen message whose content is incomplete, a well-framed message
  // of a type that only the console sends, and bytes that form no message.
  const std::vector<Case> cases = {
      {"a frame cut short",
       cp::Frame(cp::Type::Screen, std::string("\x01\x01\x01\x01\x06\x07\x19", 7))},
      {"a client's message", cp::EncodeKeys("x")},
      {"no frame at all", std::string("\xee\xff\xff", 3)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The fixture has already set up the first case, and its own TearDown clears up after the
    // last.
    if (&c != &cases.front()) {
      // A fresh directory, socket and console for each case.
      TearDown();
      SetUp();
    }
    Answer();
    // A valid welcome and screen come first, so the console is attached and drawing when the
    // garbage reaches it. The error is then not a refused greeting.
    Send(cp::EncodeWelcome({cp::kVersion, cp::WelcomeState::Attached, ""}) +
         FrameOf("BEFORE THE GARBAGE") + c.afterWelcome);
    ASSERT_TRUE(Ended());
    // A session ended by a bye exits with 0, as in the test above; here the status must tell the
    // failure apart.
    EXPECT_EQ(console_->Program().ExitCode(), 1);
    EXPECT_TRUE(console_->Screen().Shows("The door sent what this console does not understand."))
        << console_->Screen().Dump();
  }
}

}  // namespace
}  // namespace taviron::e2e
