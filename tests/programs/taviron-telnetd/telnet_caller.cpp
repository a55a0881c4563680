// The libtelnet client of the adapter's tests.
#include "tests/programs/taviron-telnetd/telnet_caller.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>

#include "tests/programs/taviron-telnetd/loopback_dial.h"
#include "tests/support/e2e/line_io.h"

namespace taviron::telnetd_test {

namespace {

// The second column is what this side does, the third what it asks of the adapter: echo is left to
// the adapter, while SGA and BINARY are agreed to in both directions. The -1 row ends the table
// for libtelnet.
const telnet_telopt_t kAgree[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};
// As kAgree, plus TTYPE in one direction: this side names its terminal but does not ask for the
// adapter's name.
const telnet_telopt_t kAgreeAndName[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};
// With nothing before the end row libtelnet refuses each option it is offered or asked for, so
// Type stays in text mode.
const telnet_telopt_t kRefuseAll[] = {{-1, 0, 0}};

}  // namespace

TelnetCaller::TelnetCaller(int port, Options options) : TelnetCaller(Dial(port), true, options) {}

TelnetCaller::TelnetCaller(int socket, bool, Options options)
    : socket_(socket), screen_(e2e::VtermScreen::Encoding::Cp437) {
  // Pump and Flush loop until EAGAIN; on a blocking socket the last read would hang and no time
  // limit would hold.
  e2e::SetNonBlocking(socket_);
  telnet_ =
      telnet_init(options == Options::Agree ? kAgree : kRefuseAll, &TelnetCaller::OnEvent, 0, this);
}

TelnetCaller::TelnetCaller(int port, const Terminal& terminal)
    : socket_(Dial(port)),
      terminalType_(terminal.type),
      answersQueries_(terminal.utf8),
      screen_(terminal.utf8 ? e2e::VtermScreen::Encoding::Utf8
                            : e2e::VtermScreen::Encoding::Cp437) {
  e2e::SetNonBlocking(socket_);
  telnet_ = telnet_init(kAgreeAndName, &TelnetCaller::OnEvent, 0, this);
}

TelnetCaller::~TelnetCaller() {
  HangUp();
  telnet_free(telnet_);
}

// A second call, such as the destructor's after a test's own, finds -1 in the fields and has
// nothing left to kill or close.
void TelnetCaller::HangUp() {
  // Without this check a peer_ of -1 would make kill signal every process the test has permission
  // to signal.
  if (peer_ > 0) {
    ::kill(peer_, SIGKILL);
    ::waitpid(peer_, nullptr, 0);
    peer_ = -1;
  }
  if (peerSocket_ >= 0) ::close(peerSocket_);
  peerSocket_ = -1;
  if (socket_ >= 0) ::close(socket_);
  socket_ = -1;
  closed_ = true;
}

// Runs inside telnet_recv and telnet_send. Bytes to send are just queued in out_ here; Flush is
// what writes them to the socket.
void TelnetCaller::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  auto* caller = static_cast<TelnetCaller*>(self);
  switch (event->type) {
    case TELNET_EV_DATA:
      caller->FromDoor(std::string_view(event->data.buffer, event->data.size));
      break;
    case TELNET_EV_SEND:
      caller->out_.append(event->data.buffer, event->data.size);
      break;
    // WILL and WONT concern what the adapter sends, DO and DONT what this side sends, so the two
    // directions of binary are tracked apart.
    case TELNET_EV_WILL:
    case TELNET_EV_WONT:
      if (event->neg.telopt == TELNET_TELOPT_BINARY)
        caller->serverBinary_ = event->type == TELNET_EV_WILL;
      break;
    case TELNET_EV_DO:
    case TELNET_EV_DONT:
      if (event->neg.telopt == TELNET_TELOPT_BINARY)
        caller->clientBinary_ = event->type == TELNET_EV_DO;
      break;
    case TELNET_EV_TTYPE:
      if (event->ttype.cmd == TELNET_TTYPE_SEND)
        telnet_ttype_is(caller->telnet_, caller->terminalType_.c_str());
      break;
    default:
      break;
  }
}

void TelnetCaller::Type(std::string_view keys) {
  if (closed_) return;
  // "1\r" crosses as two bytes in binary mode and as three, '1' CR NUL, in text mode. In both,
  // telnet_send doubles a 0xFF.
  if (clientBinary_) {
    telnet_send(telnet_, keys.data(), keys.size());
  } else {
    // NVT: Enter is CR NUL.
    for (char key : keys) {
      if (key == '\r') {
        telnet_send(telnet_, "\r\0", 2);
      } else {
        telnet_send(telnet_, &key, 1);
      }
    }
  }
  Flush();
}

bool TelnetCaller::TypesSlowly(std::string_view keys) {
  for (char key : keys) {
    // The pause is pumped, not slept, so late output is taken in before the size of received_ is
    // noted below.
    const auto pause = std::chrono::steady_clock::now() + std::chrono::milliseconds(50);
    WaitUntil([&] { return std::chrono::steady_clock::now() >= pause; });
    if (key == '\r') {
      Type("\r");
      continue;
    }
    bool echoed = false;
    // Any new byte from the door counts as the echo. A key that brings none within a second is
    // typed again, three times at most, so a dead door costs about three seconds.
    for (int attempt = 0; attempt < 3 && !echoed; ++attempt) {
      const std::size_t before = received_.size();
      Type(std::string(1, key));
      echoed = WaitUntil([&] { return received_.size() > before; }, Limit(1000));
    }
    if (!echoed) return false;
  }
  return true;
}

void TelnetCaller::Flush() {
  while (!out_.empty() && socket_ >= 0) {
    // MSG_NOSIGNAL turns a write to a closed connection into an error instead of a SIGPIPE that
    // would end the test process.
    const ssize_t put = ::send(socket_, out_.data(), out_.size(), MSG_NOSIGNAL);
    if (put > 0) {
      out_.erase(0, static_cast<std::size_t>(put));
      continue;
    }
    // A full socket buffer leaves the rest in out_; Pump then polls for POLLOUT and calls Flush
    // again.
    if (put < 0 && (errno == EAGAIN || errno == EINTR)) return;
    out_.clear();
    return;
  }
}

void TelnetCaller::FromDoor(std::string_view bytes) {
  received_ += bytes;
  // While rz or sz runs, the door's bytes are the program's and stay off the screen.
  if (peer_ > 0) {
    toPeer_ += bytes;
    return;
  }
  const taviron::caller::ZmodemWatch::Seen seen = zmodem_.Take(bytes);
  screen_.Feed(seen.shown);
  const std::string replies = screen_.TakeReplies();
  if (answersQueries_ && !replies.empty()) Type(replies);
  // A header starts a program only if the test prepared for that direction; otherwise the door
  // gets the ZMODEM cancel.
  if (seen.header == taviron::caller::ZmodemHeader::SenderStart && !downloads_.empty()) {
    StartPeer(true);
  } else if (seen.header == taviron::caller::ZmodemHeader::ReceiverReady && !uploads_.empty()) {
    StartPeer(false);
  } else if (seen.header != taviron::caller::ZmodemHeader::None) {
    Type(taviron::caller::kZmodemCancel);
  }
}

void TelnetCaller::StartPeer(bool download) {
  std::vector<std::string> arguments;
  if (download) {
    arguments = {"rz", "-b", "-q", "-u"};
  } else {
    arguments = {"sz", "-b", "-q"};
    for (const std::filesystem::path& file : uploads_) arguments.push_back(file.string());
    // The files are offered once: a later ReceiverReady finds the list empty and is cancelled.
    // downloads_ stays set, so further downloads are taken.
    uploads_.clear();
  }
  const e2e::LrzszPeer peer =
      e2e::StartLrzsz(std::move(arguments), download ? downloads_.string() : std::string("/"));
  if (peer.pid < 0) return;
  peer_ = peer.pid;
  peerClosed_ = false;
  peerSocket_ = peer.socket;
}

void TelnetCaller::PumpPeer() {
  if (peer_ <= 0) return;
  char buffer[16384];
  // Stops reading the program once 256 KiB wait for the adapter, so a slow connection holds the
  // program back instead of growing out_.
  while (!peerClosed_ && out_.size() < 256 * 1024) {
    const ssize_t got = ::read(peerSocket_, buffer, sizeof buffer);
    if (got > 0) {
      // The program's bytes cross the telnet layer: 0xFF doubled.
      telnet_send(telnet_, buffer, static_cast<std::size_t>(got));
      peerBytes_ += static_cast<std::size_t>(got);
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) break;
    peerClosed_ = true;
  }
  while (!peerClosed_ && !toPeer_.empty()) {
    const ssize_t put = ::send(peerSocket_, toPeer_.data(), toPeer_.size(), MSG_NOSIGNAL);
    if (put > 0) {
      toPeer_.erase(0, static_cast<std::size_t>(put));
      continue;
    }
    if (put < 0 && (errno == EAGAIN || errno == EINTR)) break;
    peerClosed_ = true;
  }
  Flush();
  int status = 0;
  // A run is over when its socket has closed and the process has been reaped. WNOHANG gives 0
  // while it still exits, and the next pass asks again.
  if (!peerClosed_ || ::waitpid(peer_, &status, WNOHANG) != peer_) return;
  exitCodes_.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
  ++runsEnded_;
  ::close(peerSocket_);
  peerSocket_ = -1;
  peer_ = -1;
  // What the program left unread belongs to the door's screen. peer_ is already -1, so FromDoor
  // shows these bytes, or starts the next program if they hold a header.
  std::string rest;
  rest.swap(toPeer_);
  FromDoor(rest);
}

void TelnetCaller::Pump(int waitMs) {
  if (socket_ < 0) return;
  pollfd watched[2] = {{socket_, POLLIN, 0}, {peerSocket_, POLLIN, 0}};
  // POLLOUT is asked for only with bytes waiting; a writable socket would otherwise end each poll
  // at once.
  if (!out_.empty()) watched[0].events |= POLLOUT;
  if (!toPeer_.empty()) watched[1].events |= POLLOUT;
  ::poll(watched, peerSocket_ >= 0 ? 2 : 1, waitMs);
  char buffer[65536];
  // Leaves the door's bytes in the socket while 256 KiB wait for the program.
  while (!closed_ && (peer_ <= 0 || toPeer_.size() < 256 * 1024)) {
    const ssize_t got = ::read(socket_, buffer, sizeof buffer);
    if (got > 0) {
      wire_.append(buffer, static_cast<std::size_t>(got));
      telnet_recv(telnet_, buffer, static_cast<std::size_t>(got));
      PumpPeer();
      continue;
    }
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) break;
    // The adapter closed the connection.
    ::close(socket_);
    socket_ = -1;
    closed_ = true;
    return;
  }
  PumpPeer();
  // PumpPeer returns before its own Flush when no program runs, so libtelnet's negotiation answers
  // go out here.
  Flush();
  if (!zmodem_.Holding() || peer_ > 0) return;
  // Held bytes that stayed alone for a pass were no ZMODEM header.
  screen_.Feed(zmodem_.Release());
}

bool TelnetCaller::WaitUntil(const std::function<bool()>& done, Limit limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // The condition is tested before the deadline, so one that already holds succeeds even with a
  // zero limit.
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Pump(20);
  }
  return true;
}

bool TelnetCaller::WaitFor(std::string_view text, Limit limit) {
  return WaitUntil([&] { return screen_.Shows(text); }, limit);
}

bool TelnetCaller::WaitForClose(Limit limit) {
  return WaitUntil([&] { return closed_; }, limit);
}

}  // namespace taviron::telnetd_test
