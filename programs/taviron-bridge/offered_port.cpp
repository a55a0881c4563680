// Connects to the port a host offers, trying each address the name gives;
// the connection is waited for in poll(), bounded, so that a host that
// never takes it cannot hold the bridge.
#include "programs/taviron-bridge/offered_port.h"

#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace taviron::bridge {

namespace {

// Connects `fd` (non-blocking) to `address`; 0 or the errno of the failure.
int ConnectWithin(int fd, const addrinfo& address, int waitMs) {
  if (::connect(fd, address.ai_addr, address.ai_addrlen) == 0) return 0;
  if (errno != EINPROGRESS) return errno;
  pollfd wait{fd, POLLOUT, 0};
  int ready = 0;
  do {
    ready = ::poll(&wait, 1, waitMs);
  } while (ready < 0 && errno == EINTR);
  if (ready == 0) return ETIMEDOUT;
  if (ready < 0) return errno;
  int failure = 0;
  socklen_t size = sizeof failure;
  if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &failure, &size) != 0) return errno;
  return failure;
}

}  // namespace

int ConnectToOfferedPort(const std::string& host, const std::string& port, std::string& error) {
  const std::string shown =
      (host.find(':') != std::string::npos ? "[" + host + "]" : host) + ":" + port;
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (const int failed = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found); failed != 0) {
    error = "--connect " + shown + ": " + ::gai_strerror(failed);
    return -1;
  }
  int fd = -1;
  int failure = 0;
  for (const addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
    fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
    if (fd < 0) {
      failure = errno;
      continue;
    }
    failure = ConnectWithin(fd, *at, kConnectWaitMs);
    if (failure != 0) {
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) {
    error = "--connect " + shown + ": " + std::strerror(failure);
    return -1;
  }
  // The line relay reads and writes it as it does a socket the host hands over.
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  return fd;
}

}  // namespace taviron::bridge
