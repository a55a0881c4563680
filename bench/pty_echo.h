// A pseudo-terminal with a process on its slave that echoes every byte at
// once: the round trip of a byte through a pty and a woken process, the part
// of a key's echo that is not the door's.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include "bench/bench_door.h"

namespace taviron::bench {

class PtyEcho {
 public:
  PtyEcho() : pty_(OpenPty()) {
    int ready[2];
    if (::pipe(ready) != 0) Die("no pipe");
    child_ = ::fork();
    if (child_ < 0) Die("cannot fork");
    if (child_ == 0) {
      const int slave = ::open(pty_.slave.c_str(), O_RDWR | O_NOCTTY);
      termios raw{};
      ::tcgetattr(slave, &raw);
      ::cfmakeraw(&raw);
      ::tcsetattr(slave, TCSANOW, &raw);
      if (::write(ready[1], "r", 1) != 1) ::_exit(1);
      char byte[256];
      for (;;) {
        const ssize_t got = ::read(slave, byte, sizeof byte);
        if (got <= 0) ::_exit(0);
        if (::write(slave, byte, static_cast<std::size_t>(got)) != got) ::_exit(0);
      }
    }
    // Until the child has set the slave raw, the line discipline would
    // answer in its place.
    char byte = 0;
    if (::read(ready[0], &byte, 1) != 1) Die("the echo process did not start");
    ::close(ready[0]);
    ::close(ready[1]);
  }
  ~PtyEcho() {
    ::kill(child_, SIGTERM);
    ::waitpid(child_, nullptr, 0);
    ::close(pty_.master);
  }
  PtyEcho(const PtyEcho&) = delete;
  PtyEcho& operator=(const PtyEcho&) = delete;

  // Milliseconds from writing one byte to reading it back.
  double RoundTrip() {
    const char sent = 'a';
    const auto start = Clock::now();
    if (::write(pty_.master, &sent, 1) != 1) Die("cannot write to the echo pty");
    char got = 0;
    for (;;) {
      pollfd watched{pty_.master, POLLIN, 0};
      if (::poll(&watched, 1, 1000) <= 0) Die("no echo");
      if (::read(pty_.master, &got, 1) == 1) break;
    }
    const double ms = Ms(Clock::now() - start);
    if (got != sent) Die("the echo came back changed");
    return ms;
  }

 private:
  Pty pty_;
  pid_t child_ = -1;
};

}  // namespace taviron::bench
