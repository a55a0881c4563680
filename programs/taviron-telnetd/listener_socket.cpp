// The listening sockets: ADDRESS:PORT resolved numerically or by name, the
// first address that binds.
#include "programs/taviron-telnetd/listener_socket.h"

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstring>

#include "programs/taviron-telnetd/adapter_options.h"

namespace taviron::telnetd {

namespace {

// ADDRESS:PORT, the port a number up to 65535 (0: any free port).
bool SplitAddress(const std::string& text, std::string& host, std::string& port) {
  // The last colon is the split, so an IPv6 address keeps its own colons: "[::1]:23" gives the
  // host "[::1]" and the port "23".
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos || colon + 1 >= text.size()) return false;
  host = text.substr(0, colon);
  port = text.substr(colon + 1);
  // getaddrinfo() wants an IPv6 address without its brackets.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']')
    host = host.substr(1, host.size() - 2);
  unsigned number = 0;
  const auto [end, failed] = std::from_chars(port.data(), port.data() + port.size(), number);
  // The number must use up the whole text: "23x" stops early and is refused, and 70000 parses but
  // is over the limit.
  if (failed != std::errc() || end != port.data() + port.size() || number > 65535) return false;
  return !host.empty();
}

}  // namespace

int OpenListeningSocket(const std::string& address, const std::string& option, std::string& shown) {
  std::string host;
  std::string port;
  if (!SplitAddress(address, host, port)) {
    Log(option + " wants ADDRESS:PORT with a port up to 65535, not " + address);
    return -1;
  }
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  const int failed = ::getaddrinfo(host.c_str(), port.c_str(), &hints, &found);
  if (failed != 0) {
    Log(address + ": " + ::gai_strerror(failed));
    return -1;
  }
  int fd = -1;
  std::string why;
  for (addrinfo* at = found; at != nullptr && fd < 0; at = at->ai_next) {
    // Non-blocking, because a caller may be gone between poll() and accept4(), which would then
    // stop the whole loop. Close-on-exec keeps the socket out of programs started later.
    fd = ::socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at->ai_protocol);
    if (fd < 0) continue;
    // Lets a restarted adapter bind again while old connections on the port still linger in
    // TIME_WAIT.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (::bind(fd, at->ai_addr, at->ai_addrlen) != 0 || ::listen(fd, 64) != 0) {
      // The reason is taken before close(), which may change errno; fd goes back to -1 so that the
      // loop tries the next address.
      why = std::strerror(errno);
      ::close(fd);
      fd = -1;
    }
  }
  ::freeaddrinfo(found);
  if (fd < 0) {
    Log(address + ": " + why);
    return -1;
  }
  // The address is asked of the socket itself, so that a requested port of 0 is shown as the port
  // the kernel chose.
  sockaddr_storage bound{};
  socklen_t size = sizeof bound;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&bound), &size);
  char name[NI_MAXHOST] = {};
  char service[NI_MAXSERV] = {};
  ::getnameinfo(reinterpret_cast<sockaddr*>(&bound), size, name, sizeof name, service,
                sizeof service, NI_NUMERICHOST | NI_NUMERICSERV);
  shown = bound.ss_family == AF_INET6 ? "[" + std::string(name) + "]:" + service
                                      : std::string(name) + ":" + service;
  return fd;
}

}  // namespace taviron::telnetd
