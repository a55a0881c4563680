// Connecting to a door's console socket and the messages over it.
#include "programs/taviron-console/door_connection.h"

#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "layers/platform/linux/console_socket/console_socket.h"

namespace taviron::console_client {

namespace cp = console_protocol;

// Reaches a door through the Unix socket in its directory, checks that both the socket file and
// the program behind it belong to this user, and then carries messages both ways. Connect sets
// fd_, which the other methods use; Pump feeds what has arrived to reader_, and Receive takes
// messages out of it, looking there before it heeds a closed or failed stream. ConnectWhenReady
// repeats Connect, which drops any earlier descriptor first, until the outcome is one that waiting
// would not change.
DoorConnection::Outcome DoorConnection::Connect(const std::string& directory) {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  const int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0) return Outcome::NoSocket;
  const std::string name(cp::kSocketName);
  struct stat socketFile {};
  // A symbolic link is examined itself, not its target, so a link to a socket elsewhere counts as
  // NoSocket.
  const bool found = ::fstatat(dir, name.c_str(), &socketFile, AT_SYMLINK_NOFOLLOW) == 0;
  if (!found || !S_ISSOCK(socketFile.st_mode)) {
    ::close(dir);
    return Outcome::NoSocket;
  }
  if (socketFile.st_uid != ::geteuid()) {
    ::close(dir);
    return Outcome::NotOwn;
  }
  // The socket is named relative to its directory, whatever the length of
  // the directory's path.
  const int here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating zero comes from the zeroed address, as only the name's own bytes are copied.
  std::memcpy(address.sun_path, name.c_str(), name.size());
  int connected = -1;
  // The working directory belongs to the whole process, so other threads would see this change
  // until the fchdir back below.
  if (fd_ >= 0 && ::fchdir(dir) == 0) {
    connected = ::connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
  // Saved at once, because the fchdir and close calls that follow may overwrite errno.
  const int error = errno;
  if (here >= 0) {
    [[maybe_unused]] const int back = ::fchdir(here);
    ::close(here);
  }
  ::close(dir);
  if (connected != 0) {
    // A socket file left behind with no listener gives ECONNREFUSED, hence NoAnswer, and
    // ConnectWhenReady goes on waiting.
    return error == EACCES || error == EPERM ? Outcome::Refused : Outcome::NoAnswer;
  }
  // The door must be this user's too: nobody else's program gets the keys.
  if (!platform::linux_host::PeerIsOwnUser(fd_)) return Outcome::NotOwn;
  return Outcome::Connected;
}

DoorConnection::~DoorConnection() {
  if (fd_ >= 0) ::close(fd_);
}

bool DoorConnection::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    // Without MSG_NOSIGNAL, a door that has gone would end this program with SIGPIPE instead of
    // making Send return false.
    const ssize_t count = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) return false;
    // The socket may accept only part of the bytes, so the loop goes on with the rest. After a
    // false result, part may already have been sent.
    bytes.remove_prefix(static_cast<std::size_t>(count));
  }
  return true;
}

bool DoorConnection::Pump() {
  if (closed_ || reader_.Failed()) return false;
  char bytes[16384];
  const ssize_t count = ::recv(fd_, bytes, sizeof bytes, MSG_DONTWAIT);
  // True means the connection is still usable, not that bytes came: an empty socket or a signal
  // also gives true.
  if (count < 0) return errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR;
  if (count == 0) {
    closed_ = true;
    return false;
  }
  heard_ = true;
  reader_.Feed(std::string_view(bytes, static_cast<std::size_t>(count)));
  return !reader_.Failed();
}

std::optional<cp::Message> DoorConnection::Receive(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (auto message = reader_.Next()) return message;
    if (closed_ || reader_.Failed()) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    pollfd readable{fd_, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(left.count()));
    // A timeout or a signal just goes round again, and the time left, taken from the fixed
    // deadline, decides.
    if (ready < 0 && errno != EINTR) return std::nullopt;
    // Messages read before the end or the garbage are still taken above.
    if (ready > 0) Pump();
  }
}

DoorConnection::Outcome ConnectWhenReady(DoorConnection& door, const std::string& directory,
                                         bool wait) {
  if (!wait) return door.Connect(directory);
  // Watched before each try, so a socket made between the try and the wait
  // is not missed.
  const int watch = ::inotify_init1(IN_CLOEXEC);
  if (watch < 0 ||
      ::inotify_add_watch(watch, directory.c_str(), IN_CREATE | IN_MOVED_TO | IN_ATTRIB) < 0) {
    // Without a watch there is nothing to wait on, so a single try decides.
    if (watch >= 0) ::close(watch);
    return door.Connect(directory);
  }
  bool told = false;
  for (;;) {
    const auto outcome = door.Connect(directory);
    if (outcome != DoorConnection::Outcome::NoSocket &&
        outcome != DoorConnection::Outcome::NoAnswer) {
      ::close(watch);
      return outcome;
    }
    if (!told) {
      std::fprintf(stdout, "Waiting for a door in %s (Ctrl-C stops)...\n", directory.c_str());
      std::fflush(stdout);
      told = true;
    }
    char events[4096];
    // Which event came does not matter: any of them, or an interrupted read, leads to another try.
    if (::read(watch, events, sizeof events) < 0 && errno != EINTR) {
      ::close(watch);
      return outcome;
    }
  }
}

std::string SysopName() {
  const passwd* user = ::getpwuid(::geteuid());
  std::string name = user != nullptr ? user->pw_name : "uid " + std::to_string(::geteuid());
  if (const char* terminal = ::ttyname(STDIN_FILENO)) {
    std::string tty = terminal;
    // Drops the five characters of the prefix, so "/dev/pts/3" is shown as "pts/3".
    if (tty.starts_with("/dev/")) tty.erase(0, 5);
    name += " on " + tty;
  }
  return cp::Printable(name, cp::kMaxName);
}

}  // namespace taviron::console_client
