// The fixture of the attach console's tests: a sysop's end of the socket
// driven by the test, and a door's console opened in a private directory that
// is served as the door's waits serve it.
#pragma once

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "layers/console_protocol/console_protocol.h"
#include "layers/console_protocol/screen_frame.h"
#include "layers/platform/linux/console_socket/attach_console.h"
#include "layers/platform/screen_model.h"

namespace taviron::platform::linux_host::attach_test {

namespace cp = console_protocol;
namespace fs = std::filesystem;

// A sysop's end of the socket, driven by the test.
class Client {
 public:
  // A failed connect is only noted, since some tests expect one; callers ask Connected. The path
  // is cut to fit sun_path and stays terminated.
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
    // MSG_NOSIGNAL makes a send to a closed connection fail here instead of killing the test with
    // SIGPIPE. A failed ASSERT leaves only Send; its caller goes on.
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
    if (count == 0) closed_ = true;
    // A negative count, with nothing to read yet, leaves the connection counted as open.
    if (count <= 0) return !closed_;
    received_ += static_cast<std::size_t>(count);
    // The bytes may end inside a message; the reader holds that part until a later Pump brings the
    // rest.
    reader_.Feed(std::string_view(bytes, static_cast<std::size_t>(count)));
    while (auto message = reader_.Next()) {
      if (message->type == cp::Type::Screen) {
        // Frames are applied in the order they came, because one with only changed rows builds on
        // the screen before it.
        EXPECT_TRUE(cp::ApplyFrame(message->payload, screen_));
        ++frames_;
      }
      messages_.push_back(*message);
    }
    return true;
  }
  // Gives a copy of the earliest message of that type; later ones are not reached.
  std::optional<cp::Message> Find(cp::Type type) const {
    for (const auto& message : messages_) {
      if (message.type == type) return message;
    }
    return std::nullopt;
  }
  // Turns true only after a Pump has met the end of the connection.
  bool Closed() const { return closed_; }
  const cp::ScreenState& Screen() const { return screen_; }
  // Bytes off the socket, headers and unfinished messages included.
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

// The row counts from 1, and the text is always kColumns long, trailing blanks included.
inline std::string RowOf(const cp::ScreenState& screen, int row) {
  std::string text;
  for (int column = 1; column <= cp::kColumns; ++column) {
    text.push_back(static_cast<char>(screen.At(row, column).character));
  }
  return text;
}

// SetUp makes the directory and the screen but no console: a test calls Open itself, so it can
// first prepare what Open will find.
class AttachConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[] = "/tmp/taviron-attach-XXXXXX";
    // mkdtemp makes the directory with mode 0700, which matters because Open refuses a directory
    // that others may write.
    ASSERT_NE(::mkdtemp(name), nullptr);
    directory_ = name;
    previous_ = fs::current_path();
    // Open is given no path and puts its socket in the current directory, so the whole process
    // moves there.
    fs::current_path(directory_);
    model_.MoveCursor(1, 1);
    model_.Print("Taviron Menu Program");
  }
  void TearDown() override {
    // The console goes while its directory still exists, and the process moves back before the
    // removal; otherwise it would be left in a deleted directory and the next test's current_path
    // would fail.
    console_.reset();
    fs::current_path(previous_);
    fs::remove_all(directory_);
  }
  fs::path Socket() const { return directory_ / std::string(cp::kSocketName); }
  void Open() {
    std::string why;
    console_ = AttachConsole::Open(why);
    // On failure this leaves Open before the null console is used, but the calling test continues.
    ASSERT_NE(console_, nullptr) << why;
    console_->Present(model_);
  }
  // Serves the console as the door's waits do until `done` holds or 5 s pass.
  bool ServeUntil(const std::function<bool()>& done, std::vector<Client*> clients) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (std::chrono::steady_clock::now() < deadline) {
      // Clients read before the check, so `done` judges what the last round sent.
      for (Client* client : clients) client->Pump();
      if (done()) return true;
      pollfd ready{console_->Descriptor(), POLLIN, 0};
      ::poll(&ready, 1, 10);
      // Called whether or not the poll found anything; this call is what serves the sockets, and
      // its answer about keys is not needed.
      console_->KeyWaiting();
    }
    return false;
  }
  bool Attach(Client& client, const std::string& name) {
    client.Hello(name);
    // Attached means that a first screen has arrived. A client that already has a frame passes at
    // once, so use a new one for each attach.
    return ServeUntil([&] { return client.Frames() > 0; }, {&client});
  }

  fs::path directory_;
  fs::path previous_;
  ScreenModel model_;
  std::unique_ptr<AttachConsole> console_;
};

}  // namespace taviron::platform::linux_host::attach_test
