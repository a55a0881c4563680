// The listening socket of the attach console: made in the current directory
// with mode 0600, only where others cannot replace it, a stale one from a
// door that died replaced, and removed again by the door that made it.
#pragma once

#include <sys/types.h>

#include <string>

namespace taviron::platform::linux_host {

class ConsoleSocket {
 public:
  // Binds and listens on `name` in the current directory; false with the
  // reason in `why`.
  bool Open(const std::string& name, std::string& why);
  ~ConsoleSocket();
  int Descriptor() const { return listening_; }
  // Removes the socket (if it is still the one made here) and closes it.
  void Close();

  // A connection waiting, non-blocking, or -1. Peers of another user are
  // closed at once, before a byte is written to them.
  int Accept();

 private:
  int listening_ = -1;
  int directory_ = -1;
  std::string name_;
  dev_t device_ = 0;
  ino_t inode_ = 0;
};

// True when the peer of a connected Unix socket runs as this process's user.
bool PeerIsOwnUser(int descriptor);

}  // namespace taviron::platform::linux_host
