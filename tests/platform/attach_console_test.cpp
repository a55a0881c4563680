// The attach console over real Unix sockets in a private directory: the
// socket's making and removal, who may connect, attaching, keys, beeps, the
// takeover, and peers that send garbage, nothing, or stop reading.
#include "platform/linux/attach_console.h"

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
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "console_protocol/console_protocol.h"
#include "console_protocol/screen_frame.h"
#include "platform/screen_model.h"

namespace taviron::platform::linux_host {
namespace {

namespace cp = console_protocol;
namespace fs = std::filesystem;
using namespace std::string_literals;

// A sysop's end of the socket, driven by the test.
class Client {
 public:
  // Connecting to a listening Unix socket succeeds once the connection is queued, before the other
  // side accepts it, so a test can build a Client on the thread that later serves the console.
  explicit Client(const fs::path& socket) {
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::snprintf(address.sun_path, sizeof address.sun_path, "%s", socket.c_str());
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Client() {
    if (fd_ >= 0) ::close(fd_);
  }
  bool Connected() const { return connected_; }
  void Send(const std::string& bytes) {
    // MSG_NOSIGNAL turns a send to a closed peer into an error this check reports; without it
    // SIGPIPE would end the whole test program. A short send fails here too.
    ASSERT_EQ(::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL),
              static_cast<ssize_t>(bytes.size()));
  }
  void Hello(const std::string& name, std::uint8_t flags = 0) {
    Send(cp::EncodeHello({cp::kVersion, flags, name}));
  }
  // Reads what is there; false at the end of the connection.
  bool Pump() {
    char bytes[65536];
    const ssize_t count = ::recv(fd_, bytes, sizeof bytes, MSG_DONTWAIT);
    // Only a count of 0 marks the end. A negative count, as when nothing has arrived yet, leaves
    // closed_ as it was, so the caller may simply pump again.
    if (count == 0) closed_ = true;
    if (count <= 0) return !closed_;
    received_ += static_cast<std::size_t>(count);
    reader_.Feed(std::string_view(bytes, static_cast<std::size_t>(count)));
    // One recv may bring several messages or only part of one, so the reader is drained each time.
    // Frames are applied to the same screen_ in order of arrival, since a later frame carries only
    // changes.
    while (auto message = reader_.Next()) {
      if (message->type == cp::Type::Screen) {
        EXPECT_TRUE(cp::ApplyFrame(message->payload, screen_));
        ++frames_;
      }
      messages_.push_back(*message);
    }
    return true;
  }
  // Gives the first message of the type since the connection began, as messages_ is never emptied.
  // A client told Busy and later attached still finds the Busy welcome here.
  std::optional<cp::Message> Find(cp::Type type) const {
    for (const auto& message : messages_) {
      if (message.type == type) return message;
    }
    return std::nullopt;
  }
  bool Closed() const { return closed_; }
  const cp::ScreenState& Screen() const { return screen_; }
  std::size_t Received() const { return received_; }
  int Frames() const { return frames_; }
  int Descriptor() const { return fd_; }

 private:
  int fd_ = -1;
  bool connected_ = false;
  bool closed_ = false;
  std::size_t received_ = 0;
  int frames_ = 0;
  cp::MessageReader reader_;
  cp::ScreenState screen_;
  std::vector<cp::Message> messages_;
};

// Rows and columns count from 1. The result has one char for each column, blanks included, so
// callers cut it with substr or starts_with.
std::string RowOf(const cp::ScreenState& screen, int row) {
  std::string text;
  for (int column = 1; column <= cp::kColumns; ++column) {
    text.push_back(static_cast<char>(screen.At(row, column).character));
  }
  return text;
}

class AttachConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/taviron-attach-XXXXXX";
    ASSERT_NE(::mkdtemp(name), nullptr);
    directory_ = name;
    previous_ = fs::current_path();
    // AttachConsole::Open takes no directory and makes its socket in the working directory, so the
    // test moves into its private one first. Socket() relies on this.
    fs::current_path(directory_);
    model_.MoveCursor(1, 1);
    model_.Print("Taviron Menu Program");
  }
  void TearDown() override {
    // The console goes first, while its directory still exists, and the process leaves the
    // directory before it is removed.
    console_.reset();
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }
  fs::path Socket() const { return directory_ / std::string(cp::kSocketName); }
  void Open() {
    std::string why;
    console_ = AttachConsole::Open(why);
    ASSERT_NE(console_, nullptr) << why;
    console_->Present(model_);
  }
  // Serves the console as the door's waits do until `done` holds or 5 s pass.
  bool ServeUntil(const std::function<bool()>& done, std::vector<Client*> clients) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      for (Client* client : clients) client->Pump();
      if (done()) return true;
      // The wait is capped at 10 ms because `done` may depend on something that never wakes the
      // console's descriptor. KeyWaiting runs whether or not the poll found anything; it does the
      // serving and leaves a waiting key for ReadKey.
      pollfd ready{console_->Descriptor(), POLLIN, 0};
      ::poll(&ready, 1, 10);
      console_->KeyWaiting();
    }
    return false;
  }
  // Meant for a new Client: the frame count never goes back, so one that already has a frame would
  // pass at once. A sysop told Busy gets no frame, and the call then fails after 5 s.
  bool Attach(Client& client, const std::string& name) {
    client.Hello(name);
    return ServeUntil([&] { return client.Frames() > 0; }, {&client});
  }

  fs::path directory_;
  fs::path previous_;
  ScreenModel model_;
  std::unique_ptr<AttachConsole> console_;
};

TEST_F(AttachConsoleTest, SocketIsTheUsersAloneAndGoesAtTheEnd) {
  Open();
  struct stat made {};
  // lstat looks at the name itself, so a symbolic link to a socket would not pass.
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
    // Closing a bound Unix socket does not remove its name. With no listen and no open descriptor
    // behind it, the file stays and connecting to it is refused.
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
    // permissions() replaces the whole mode, so the two turns give 0720 and then 0702: either
    // write bit alone must be enough for a refusal.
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
    // mkdtemp makes the directory 0700, which would stop the other user before the socket was
    // reached. With 0711 that user can pass through, and the socket's own mode decides.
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
      // The group must change first: once the user is no longer root, setgid would fail. If either
      // call fails, outcome stays 3, which matches neither expected result.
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
      // The child reports by pipe and leaves with _exit, so it never returns into the test
      // framework or runs the fixture's TearDown on the directory the parent still uses.
      [[maybe_unused]] const auto sent = ::write(report[1], &outcome, 1);
      ::_exit(0);
    }
    ::close(report[1]);
    char outcome = 9;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // The parent has to keep serving here, because the stranger's connection is only dealt with
    // inside Serve. The short poll on the pipe both paces the loop and ends it when the report
    // arrives.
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

TEST_F(AttachConsoleTest, AttachedSysopSeesTheScreenAndTypesKeys) {
  Open();
  Client sysop(Socket());
  ASSERT_TRUE(Attach(sysop, "sysop on pts/1"));
  const auto welcome = sysop.Find(cp::Type::Welcome);
  ASSERT_TRUE(welcome.has_value());
  EXPECT_EQ(cp::DecodeWelcome(welcome->payload)->state, cp::WelcomeState::Attached);
  EXPECT_EQ(RowOf(sysop.Screen(), 1).substr(0, 20), "Taviron Menu Program");

  // Only what changed goes out after the first frame.
  const std::size_t before = sysop.Received();
  model_.SetColour(4, 7);
  model_.MoveCursor(25, 1);
  // A whole row: the cursor rests past column 80, shown on column 80.
  model_.Print(" <F1 = Toggle Status Border>" + std::string(52, ' '));
  console_->Present(model_);
  ASSERT_TRUE(ServeUntil([&] { return sysop.Frames() == 2; }, {&sysop}));
  // The last term is a character and an attribute for each cell of one row, 160 bytes. Sending
  // unchanged row 1 again, or a second message, would break the equality.
  EXPECT_EQ(sysop.Received() - before, cp::kHeaderSize + 7 + 1 + 2 * cp::kColumns);
  EXPECT_EQ(cp::ForegroundOf(sysop.Screen().At(25, 2).attribute), 4);
  EXPECT_EQ(sysop.Screen().cursorRow, 25);
  EXPECT_EQ(sysop.Screen().cursorColumn, 80);
  console_->Present(model_);  // nothing new: nothing sent

  // The s suffix keeps the zero bytes, which would otherwise end the strings. The first message
  // holds two keys, "1" and the two-byte extended key, and the console must split them.
  sysop.Send(cp::EncodeKeys("1\0;"s) + cp::EncodeKeys("\0#"s));
  std::vector<std::string> keys;
  ASSERT_TRUE(ServeUntil(
      [&] {
        while (console_->KeyWaiting()) keys.push_back(console_->ReadKey());
        return keys.size() == 3;
      },
      {&sysop}));
  EXPECT_EQ(keys, (std::vector<std::string>{"1", "\0;"s, "\0#"s}));
  // Still two: the repeated Present above added no frame, though the console has been served
  // since.
  EXPECT_EQ(sysop.Frames(), 2);

  console_->Beep();
  ASSERT_TRUE(ServeUntil([&] { return sysop.Find(cp::Type::Beep).has_value(); }, {&sysop}));

  // The end of the session: the last screen, then the goodbye.
  model_.Clear();
  model_.Print("Terminated by SysOp!");
  console_->Present(model_);
  console_->Shutdown();
  // The goodbye and the end of the connection take separate reads, so the loop calls KeyWaiting at
  // least once after Shutdown, which must do no harm.
  ASSERT_TRUE(ServeUntil([&] { return sysop.Closed(); }, {&sysop}));
  EXPECT_EQ(RowOf(sysop.Screen(), 1).substr(0, 20), "Terminated by SysOp!");
  const auto bye = sysop.Find(cp::Type::Bye);
  ASSERT_TRUE(bye.has_value());
  EXPECT_EQ(cp::DecodeBye(bye->payload)->reason, cp::ByeReason::SessionEnded);
}

TEST_F(AttachConsoleTest, SecondSysopIsToldWhoHoldsItAndMayTakeOver) {
  Open();
  Client first(Socket());
  ASSERT_TRUE(Attach(first, "ann on pts/1"));
  Client second(Socket());
  second.Hello("bob on pts/2");
  ASSERT_TRUE(ServeUntil([&] { return second.Find(cp::Type::Welcome).has_value(); }, {&second}));
  const auto busy = cp::DecodeWelcome(second.Find(cp::Type::Welcome)->payload);
  EXPECT_EQ(busy->state, cp::WelcomeState::Busy);
  EXPECT_EQ(busy->holder, "ann on pts/1");
  EXPECT_EQ(second.Frames(), 0);  // not a cell while waiting

  // A look for a listing disturbs neither.
  Client peek(Socket());
  peek.Hello("lister", cp::kHelloPeek);
  ASSERT_TRUE(ServeUntil([&] { return peek.Closed(); }, {&peek}));
  EXPECT_EQ(peek.Frames(), 1);
  EXPECT_EQ(cp::DecodeWelcome(peek.Find(cp::Type::Welcome)->payload)->holder, "ann on pts/1");

  // The takeover is a second hello on the connection that was told Busy; no new socket is needed.
  second.Hello("bob on pts/2", cp::kHelloTakeOver);
  // Both clients are pumped, as the first one learns of its end only by reading.
  ASSERT_TRUE(ServeUntil([&] { return first.Closed() && second.Frames() > 0; }, {&first, &second}));
  const auto bye = cp::DecodeBye(first.Find(cp::Type::Bye)->payload);
  EXPECT_EQ(bye->reason, cp::ByeReason::TakenOver);
  EXPECT_EQ(bye->text, "Taken over by bob on pts/2.");
  second.Send(cp::EncodeKeys("x"));
  ASSERT_TRUE(ServeUntil([&] { return console_->KeyWaiting(); }, {&second}));
  EXPECT_EQ(console_->ReadKey(), "x");

  second.Send(cp::Frame(cp::Type::Detach, ""));
  ASSERT_TRUE(ServeUntil([&] { return second.Closed(); }, {&second}));
  EXPECT_EQ(cp::DecodeBye(second.Find(cp::Type::Bye)->payload)->reason, cp::ByeReason::Detached);
  Client again(Socket());
  EXPECT_TRUE(Attach(again, "ann again"));  // nobody holds it now: no question asked
  EXPECT_EQ(cp::DecodeWelcome(again.Find(cp::Type::Welcome)->payload)->state,
            cp::WelcomeState::Attached);
}

TEST_F(AttachConsoleTest, GarbageSilenceAndOtherVersionsHarmNothing) {
  Open();
  struct Case {
    const char* what;
    std::string bytes;
    bool attachFirst;
    std::optional<cp::ByeReason> bye;
  };
  // Strings holding zero bytes need the s suffix here as well. The last case sends a whole key "a"
  // and then a lone zero, the start of an extended key with its second byte lacking.
  const std::vector<Case> cases = {
      {"text before a hello", "GET / HTTP/1.0\r\n\r\n", false, cp::ByeReason::BadInput},
      {"keys before a hello", cp::EncodeKeys("7"), false, cp::ByeReason::BadInput},
      {"another version", "\x01\x07\x00TAVC\x02\x00\x00"s, false, cp::ByeReason::WrongVersion},
      {"garbage once attached", "\xff\xff\xff\xff"s, true, cp::ByeReason::BadInput},
      {"a door's message from the sysop", cp::Frame(cp::Type::Beep, ""), true,
       cp::ByeReason::BadInput},
      {"an extended key cut short", cp::EncodeKeys("a\0"s), true, cp::ByeReason::BadInput},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Client bad(Socket());
    if (c.attachFirst) {
      // This also checks the case before it: if a dropped peer still held the console, the next
      // one would be told Busy and get no frame.
      ASSERT_TRUE(Attach(bad, "bad"));
    }
    bad.Send(c.bytes);
    ASSERT_TRUE(ServeUntil([&] { return bad.Closed(); }, {&bad}));
    const auto bye = bad.Find(cp::Type::Bye);
    ASSERT_TRUE(bye.has_value());
    EXPECT_EQ(cp::DecodeBye(bye->payload)->reason, *c.bye);
    // Nothing from a rejected message gets through, not even the complete "a" ahead of the cut
    // key.
    EXPECT_FALSE(console_->KeyWaiting());
  }
  // One that connects and says nothing holds nothing up.
  Client silent(Socket());
  Client sysop(Socket());
  EXPECT_TRUE(Attach(sysop, "sysop"));
}

TEST_F(AttachConsoleTest, SysopWhoStopsReadingGetsTheLatestScreenNotABacklog) {
  Open();
  Client slow(Socket());
  ASSERT_TRUE(Attach(slow, "slow"));
  const int sent = slow.Frames();
  const std::size_t before = slow.Received();
  // A flood of screens while the sysop's side reads nothing: no Present waits.
  constexpr int kScreens = 2000;
  for (int screen = 0; screen < kScreens; ++screen) {
    // The flood uses rows 2 to 21: screen 19 prints on row 21 and screen 20 on row 2 again. The
    // longest text is 71 characters, so no row wraps.
    model_.MoveCursor(2 + screen % 20, 1);
    model_.Print("screen " + std::to_string(screen) + std::string(60, '#'));
    console_->Present(model_);
    // Nothing pumps the client in this loop, and no other thread could, so a Present or Serve that
    // waited for room would hang the test.
    console_->Serve();
  }
  // Row 23 lies outside the flooded rows, so its text can only come from the last Present.
  model_.MoveCursor(23, 1);
  model_.Print("the latest");
  console_->Present(model_);
  ASSERT_TRUE(
      ServeUntil([&] { return RowOf(slow.Screen(), 23).starts_with("the latest"); }, {&slow}));
  // Every frame changed several rows; far fewer frames arrived than screens.
  EXPECT_LT(slow.Frames() - sent, kScreens / 10);
  // One 160-byte row for each of the 2000 screens would already be 320,000 bytes, so a full
  // backlog cannot pass.
  EXPECT_LT(slow.Received() - before, 200'000u);
  // Skipped frames must not lose changes: each row, flooded or not, has to match the model at the
  // end.
  for (int row = 1; row <= cp::kRows; ++row) {
    EXPECT_EQ(RowOf(slow.Screen(), row), model_.RowText(row)) << row;
  }
}

}  // namespace
}  // namespace taviron::platform::linux_host
