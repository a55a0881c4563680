// The byte moves that the callers' ends of the line in the end-to-end tests
// share: the caller's pseudo-terminal linked as the door's line, non-blocking
// reads and writes on a line or socket, and lrzsz started on a socket pair to
// answer the door's ZMODEM.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/types.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

namespace taviron::e2e {

inline void SetNonBlocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Opens a raw pseudo-terminal pair, both ends close-on-exec and the master
// non-blocking, and makes `link` name its slave (the door's COM1 entry).
inline void OpenLinkedLine(const std::filesystem::path& link, int& master, int& slave) {
  char name[256];
  if (::openpty(&master, &slave, name, nullptr, nullptr) != 0) {
    throw std::runtime_error("no pseudo-terminal");
  }
  termios raw{};
  ::tcgetattr(slave, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave, TCSANOW, &raw);
  SetNonBlocking(master);
  ::fcntl(master, F_SETFD, FD_CLOEXEC);
  ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  std::filesystem::remove(link);
  std::filesystem::create_symlink(name, link);
}

// Reads what is there; false at the end or on an error.
inline bool ReadReady(int fd, std::string& into) {
  char buffer[16384];
  while (true) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    return got < 0 && (errno == EAGAIN || errno == EINTR);
  }
}

// Writes what the far end takes now (a socket with MSG_NOSIGNAL, so a closed
// far end raises no SIGPIPE); on a hard error the rest is dropped.
inline void WriteReady(int fd, std::string& pending, bool isSocket) {
  while (!pending.empty()) {
    const ssize_t put = isSocket ? ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL)
                                 : ::write(fd, pending.data(), pending.size());
    if (put <= 0) {
      if (put < 0 && errno != EAGAIN && errno != EINTR) pending.clear();
      return;
    }
    pending.erase(0, static_cast<std::size_t>(put));
  }
}

// An lrzsz program answering for the caller, and the test's end of its socket.
struct LrzszPeer {
  pid_t pid = -1;
  int socket = -1;
};

// Starts `arguments` (rz or sz and their options) in `directory` with standard
// input and output on a socket pair and standard error on /dev/null. The
// test's end comes back non-blocking; pid -1 when nothing could be started.
inline LrzszPeer StartLrzsz(std::vector<std::string> arguments, const std::string& directory) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return {};
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(pair[1], 0);
    ::dup2(pair[1], 1);
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 2);
    if (::chdir(directory.c_str()) == 0) ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(pair[1]);
  if (pid < 0) {
    ::close(pair[0]);
    return {};
  }
  SetNonBlocking(pair[0]);
  return {pid, pair[0]};
}

}  // namespace taviron::e2e
