// The caller's end of a line in bench_telnet (telnet_caller_end.h).
#include "bench/telnet_caller_end.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <iterator>

namespace taviron::bench {

namespace fs = std::filesystem;

namespace {

[[noreturn]] void Die(const char* what) {
  std::fprintf(stderr, "bench_telnet: %s\n", what);
  std::exit(2);
}

void NonBlocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

}  // namespace

// The slave stays open here for the object's lifetime. On Linux, reading the master fails with EIO
// while no slave is open, so without it the line would look closed before the door opens COM1.
CallerEnd::CallerEnd(const fs::path& node) {
  fd_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd_ < 0 || ::grantpt(fd_) != 0 || ::unlockpt(fd_) != 0) Die("no pty");
  const std::string slave = ::ptsname(fd_);
  slave_ = ::open(slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios raw{};
  ::tcgetattr(slave_, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(slave_, TCSANOW, &raw);
  // create_symlink fails if the name exists, so a link left by an earlier run goes first; remove
  // accepts its absence.
  fs::remove(node / "COM1");
  fs::create_symlink(slave, node / "COM1");
  NonBlocking(fd_);
}

CallerEnd::CallerEnd(int port) {
  fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
    Die("cannot connect to the adapter");
  // Set only after connect, which thus blocks until the connection stands.
  NonBlocking(fd_);
  // Each row gives the option, our side's answer and what we ask of the peer. The table is static
  // because libtelnet keeps the pointer.
  static const telnet_telopt_t options[] = {{TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
                                            {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
                                            {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
                                            {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
                                            {-1, 0, 0}};
  telnet_ = telnet_init(options, &CallerEnd::OnEvent, 0, this);
}

CallerEnd::~CallerEnd() {
  if (telnet_ != nullptr) telnet_free(telnet_);
  if (slave_ >= 0) ::close(slave_);
  ::close(fd_);
}

// Finds the last chunk starting at or before `offset`: with chunks at 0, 10 and 25, offset 12
// stops at 25 and steps back to 10. `offset` must lie within Received(); with no chunks there is
// nothing to step back to.
Clock::time_point CallerEnd::ArrivalOf(std::size_t offset) const {
  const auto chunk =
      std::upper_bound(arrivals_.begin(), arrivals_.end(), offset,
                       [](std::size_t at, const auto& entry) { return at < entry.first; });
  return std::prev(chunk)->second;
}

void CallerEnd::Send(std::string_view bytes) {
  if (telnet_ != nullptr) {
    // libtelnet doubles 0xFF bytes and hands the result to OnEvent, which queues it in out_.
    telnet_send(telnet_, bytes.data(), bytes.size());
  } else {
    out_ += bytes;
  }
  Flush();
}

bool CallerEnd::Read() {
  char buffer[65536];
  const ssize_t got = ::read(fd_, buffer, sizeof buffer);
  // False means the line has ended or failed; EAGAIN only means nothing is there yet.
  if (got <= 0) return got < 0 && errno == EAGAIN;
  if (telnet_ != nullptr) {
    telnet_recv(telnet_, buffer, static_cast<std::size_t>(got));
  } else {
    Data(std::string_view(buffer, static_cast<std::size_t>(got)));
  }
  // telnet_recv may have queued negotiation replies.
  Flush();
  return true;
}

void CallerEnd::Flush() {
  while (!out_.empty()) {
    const ssize_t put = ::write(fd_, out_.data(), out_.size());
    // What the line won't take stays in out_, so Pending() makes Pump wait for POLLOUT.
    if (put <= 0) return;
    out_.erase(0, static_cast<std::size_t>(put));
  }
}

// Runs inside telnet_send, telnet_recv and telnet_ttype_is, so it only queues output and leaves
// writing to their callers.
void CallerEnd::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  auto* end = static_cast<CallerEnd*>(self);
  if (event->type == TELNET_EV_DATA) {
    end->Data(std::string_view(event->data.buffer, event->data.size));
  } else if (event->type == TELNET_EV_SEND) {
    end->out_.append(event->data.buffer, event->data.size);
  } else if (event->type == TELNET_EV_TTYPE && event->ttype.cmd == TELNET_TTYPE_SEND) {
    telnet_ttype_is(end->telnet_, "xterm");
  }
}

void CallerEnd::Data(std::string_view bytes) {
  moved_ += bytes.size();
  if (sink_ >= 0) {
    toSink_ += bytes;
    return;
  }
  // Recorded before appending, so the size is still the offset of this chunk's first byte.
  arrivals_.emplace_back(received_.size(), Clock::now());
  received_ += bytes;
}

void Pump(CallerEnd& end, Clock::duration wait) {
  pollfd watched{end.Fd(), POLLIN, 0};
  if (end.Pending()) watched.events |= POLLOUT;
  // Rounded up: 0.3 ms cut to 0 would make the callers' loops spin.
  const int timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
  if (::poll(&watched, 1, timeout) <= 0) return;
  if ((watched.revents & POLLIN) != 0) end.Read();
  end.Flush();
}

std::size_t AwaitText(CallerEnd& end, std::string_view text, std::size_t from,
                      Clock::duration limit) {
  const auto deadline = Clock::now() + limit;
  for (;;) {
    // Searching from `from` each time also finds text split between two reads.
    const std::size_t found = end.Received().find(text, from);
    if (found != std::string::npos) return found + text.size();
    const auto now = Clock::now();
    if (now >= deadline) return std::string::npos;
    Pump(end, deadline - now);
  }
}

void Settle(CallerEnd& end, Clock::duration pause) {
  const auto until = Clock::now() + pause;
  while (Clock::now() < until) Pump(end, until - Clock::now());
}

}  // namespace taviron::bench
