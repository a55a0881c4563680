// Running sz against rz over two socket pairs, relayed and recorded here.
#include "tests/programs/bimodem/lrzsz_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <stdexcept>

#include "tests/support/e2e/line_io.h"

namespace taviron::bimodem::test {

namespace {

// An lrzsz program on a socket pair; the test's end is made blocking again,
// since the relay below writes blocking.
e2e::LrzszPeer Start(std::vector<std::string> arguments, const std::string& directory) {
  const e2e::LrzszPeer peer = e2e::StartLrzsz(std::move(arguments), directory);
  if (peer.socket < 0) throw std::runtime_error("lrzsz not started");
  ::fcntl(peer.socket, F_SETFL, ::fcntl(peer.socket, F_GETFL) & ~O_NONBLOCK);
  return peer;
}

// Blocks until the program ends; gives its exit code, or -1 when a signal ended it.
int Status(pid_t pid) {
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

RecordedSession RecordSession(const std::vector<std::filesystem::path>& files,
                              const std::filesystem::path& receiveDirectory,
                              const std::vector<std::string>& receiverArguments,
                              const SessionLine& line) {
  std::vector<std::string> sz = {"sz", "-b", "-q"};
  sz.insert(sz.end(), line.senderArguments.begin(), line.senderArguments.end());
  for (const auto& file : files) sz.push_back(file.string());
  std::vector<std::string> rz = {"rz", "-b", "-q"};
  rz.insert(rz.end(), receiverArguments.begin(), receiverArguments.end());
  const e2e::LrzszPeer sender = Start(std::move(sz), "/");
  const e2e::LrzszPeer receiver = Start(std::move(rz), receiveDirectory.string());

  RecordedSession session;
  // Side 0 is sz and side 1 is rz, so 1 - side is where a side's bytes go.
  bool open[2] = {true, true};
  const int ends[2] = {sender.socket, receiver.socket};
  // Tested once a pass; poll's limit of one second brings a silent session back to the test.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while ((open[0] || open[1]) && std::chrono::steady_clock::now() < deadline) {
    // poll passes over a negative descriptor and clears its revents, so a side that has closed is
    // not read again.
    pollfd fds[2] = {{open[0] ? ends[0] : -1, POLLIN, 0}, {open[1] ? ends[1] : -1, POLLIN, 0}};
    ::poll(fds, 2, 1000);
    for (int side = 0; side < 2; ++side) {
      // A hang-up or error goes to read as well, which hands over bytes still queued before it
      // reports the end.
      if (!(fds[side].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[4096];
      const ssize_t got = ::read(ends[side], buffer, sizeof buffer);
      // Only the writing half of the other socket is shut: that program sees the end of its input,
      // while its last bytes can still be read and recorded.
      if (got <= 0) {
        open[side] = false;
        ::shutdown(ends[1 - side], SHUT_WR);
        continue;
      }
      const std::string bytes(buffer, static_cast<std::size_t>(got));
      const int copies = side == 1 && line.repliesTwice ? 2 : 1;
      for (int copy = 0; copy < copies; ++copy) {
        // Recorded as delivered, not as written: a doubled reply makes two equal chunks.
        session.chunks.push_back({side == 0, bytes});
        // The relay writes blocking: both programs keep reading.
        for (std::size_t at = 0; at < bytes.size();) {
          const ssize_t put =
              ::send(ends[1 - side], bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
          // MSG_NOSIGNAL makes a closed peer an error here instead of a SIGPIPE; the rest of this
          // copy is then dropped, though its chunk is recorded whole.
          if (put <= 0) break;
          at += static_cast<std::size_t>(put);
        }
      }
    }
  }
  ::close(sender.socket);
  ::close(receiver.socket);
  // The sockets are closed before the waits, so that a program still running at the deadline loses
  // its line; waiting first could block without end.
  session.senderStatus = Status(sender.pid);
  session.receiverStatus = Status(receiver.pid);
  return session;
}

std::filesystem::path PatternFile(const std::filesystem::path& directory, const std::string& name,
                                  std::size_t size) {
  const std::filesystem::path path = directory / name;
  // The i / 251 term keeps the pattern from repeating every 256 bytes: byte 0 is 0, but byte 256
  // is 1792 + 1, which leaves 1.
  std::string bytes(size, '\0');
  // Every byte value, the protocol's escaped ones among them.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 251) & 0xFF);
  std::ofstream(path, std::ios::binary) << bytes;
  return path;
}

}  // namespace taviron::bimodem::test
