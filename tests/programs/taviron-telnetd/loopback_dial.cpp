// Connecting to the adapter on the loopback address.
#include "tests/programs/taviron-telnetd/loopback_dial.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <stdexcept>
#include <string>

namespace taviron::telnetd_test {

// The caller owns the returned blocking descriptor and must close it.
int Dial(int port) {
  // Close-on-exec keeps the connection out of programs the tests start later, where a leftover
  // copy would hold it open after the caller's close.
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // Nothing else owns the descriptor yet, so the throw would leak it.
    if (fd >= 0) ::close(fd);
    throw std::runtime_error("cannot connect to 127.0.0.1:" + std::to_string(port));
  }
  return fd;
}

}  // namespace taviron::telnetd_test
