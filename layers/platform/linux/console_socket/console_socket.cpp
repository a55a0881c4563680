// The attach console's listening socket in the door's directory.
#include "layers/platform/linux/console_socket/console_socket.h"

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace taviron::platform::linux_host {

namespace {

sockaddr_un AddressOf(const std::string& name) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::memcpy(address.sun_path, name.c_str(), name.size());
  return address;
}

// Someone answers on the socket: a door is alive behind it.
bool Answers(const sockaddr_un& address) {
  const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (probe < 0) return false;
  const int result = ::connect(probe, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  // A full backlog (EAGAIN) is a live door too.
  const bool live = result == 0 || errno == EAGAIN || errno == EINPROGRESS;
  ::close(probe);
  return live;
}

}  // namespace

bool PeerIsOwnUser(int descriptor) {
  ucred peer{};
  socklen_t length = sizeof peer;
  if (::getsockopt(descriptor, SOL_SOCKET, SO_PEERCRED, &peer, &length) != 0) return false;
  return length == sizeof peer && peer.uid == ::geteuid();
}

bool ConsoleSocket::Open(const std::string& name, std::string& why) {
  if (name.size() >= sizeof(sockaddr_un{}.sun_path)) {
    why = "the socket's name is too long";
    return false;
  }
  directory_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  struct stat here {};
  if (directory_ < 0 || ::fstat(directory_, &here) != 0) {
    why = std::string("the door's directory cannot be read: ") + std::strerror(errno);
    return false;
  }
  // Whoever may write the directory may put a socket of their own in its
  // place, to which the sysop would give keys.
  if ((here.st_uid != ::geteuid() && here.st_uid != 0) || (here.st_mode & (S_IWGRP | S_IWOTH))) {
    why = "the door's directory is writable by other users";
    return false;
  }
  const sockaddr_un address = AddressOf(name);
  struct stat old {};
  if (::fstatat(directory_, name.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISSOCK(old.st_mode)) {
      why = name + " is there and is not a socket";
      return false;
    }
    if (Answers(address)) {
      why = "another door serves " + name + " in this directory";
      return false;
    }
    // Left by a door that died.
    ::unlinkat(directory_, name.c_str(), 0);
  }
  listening_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (listening_ < 0) {
    why = std::string("no socket: ") + std::strerror(errno);
    return false;
  }
  // Born with mode 0600 (the umask), so no other user ever finds it open.
  const mode_t mask = ::umask(0177);
  const int bound = ::bind(listening_, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  const int bindError = errno;
  ::umask(mask);
  if (bound != 0) {
    why = std::string("cannot bind ") + name + ": " + std::strerror(bindError);
    ::close(listening_);
    listening_ = -1;
    return false;
  }
  name_ = name;
  struct stat made {};
  if (::fstatat(directory_, name.c_str(), &made, AT_SYMLINK_NOFOLLOW) == 0) {
    device_ = made.st_dev;
    inode_ = made.st_ino;
  }
  // Listening before the mode is set again: the change of mode is the last
  // event a waiting taviron-console sees, and it finds the door listening.
  if (inode_ == 0 || ::listen(listening_, 4) != 0 ||
      ::fchmodat(directory_, name.c_str(), 0600, 0) != 0) {
    why = std::string("cannot listen on ") + name + ": " + std::strerror(errno);
    Close();
    return false;
  }
  return true;
}

ConsoleSocket::~ConsoleSocket() {
  Close();
}

void ConsoleSocket::Close() {
  if (listening_ >= 0 && !name_.empty()) {
    struct stat now {};
    // Only the socket made here: a later door's is not ours to remove.
    if (::fstatat(directory_, name_.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
        now.st_dev == device_ && now.st_ino == inode_) {
      ::unlinkat(directory_, name_.c_str(), 0);
    }
  }
  if (listening_ >= 0) ::close(listening_);
  if (directory_ >= 0) ::close(directory_);
  listening_ = -1;
  directory_ = -1;
  name_.clear();
}

int ConsoleSocket::Accept() {
  if (listening_ < 0) return -1;
  for (;;) {
    const int peer = ::accept4(listening_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (peer < 0) {
      if (errno == EINTR || errno == ECONNABORTED) continue;
      return -1;
    }
    if (PeerIsOwnUser(peer)) return peer;
    // Another user: not a byte of the screen.
    ::close(peer);
  }
}

}  // namespace taviron::platform::linux_host
