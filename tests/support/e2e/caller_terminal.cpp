// The caller's side of the line for the end-to-end tests.
#include "tests/support/e2e/caller_terminal.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <stdexcept>
#include <utility>

#include "tests/support/e2e/line_io.h"

namespace taviron::e2e {

CallerTerminal::CallerTerminal(const std::filesystem::path& deviceLink) : link_(deviceLink) {
  OpenLinkedLine(link_, master_, slave_);
}

CallerTerminal::CallerTerminal(AdoptedTerminal terminal)
    : master_(::fcntl(terminal.master, F_DUPFD_CLOEXEC, 0)) {
  if (master_ < 0) throw std::runtime_error("no terminal to adopt");
  struct stat info {};
  isSocket_ = ::fstat(master_, &info) == 0 && S_ISSOCK(info.st_mode);
  SetNonBlocking(master_);
}

CallerTerminal::~CallerTerminal() {
  if (peer_ > 0) {
    ::kill(peer_, SIGKILL);
    ::waitpid(peer_, nullptr, 0);
  }
  if (peerSocket_ >= 0) ::close(peerSocket_);
  std::error_code ignored;
  if (!link_.empty()) std::filesystem::remove(link_, ignored);
  ::close(master_);
  if (slave_ >= 0) ::close(slave_);
}

void CallerTerminal::Type(std::string_view keys) {
  std::string pending(keys);
  while (!pending.empty()) WriteReady(master_, pending, isSocket_);
}

std::vector<int> CallerTerminal::Descriptors() const {
  std::vector<int> fds{master_};
  if (peerSocket_ >= 0) fds.push_back(peerSocket_);
  return fds;
}

void CallerTerminal::Pump() {
  std::string bytes;
  ReadReady(master_, bytes);
  received_ += bytes;
  if (peer_ > 0) {
    toPeer_ += bytes;
    PumpPeer();
  } else {
    FromLine(bytes);
  }
  screen_.TakeReplies();  // a caller's terminal that answers no queries
}

void CallerTerminal::FromLine(std::string_view bytes) {
  const taviron::caller::ZmodemWatch::Seen seen = zmodem_.Take(bytes);
  screen_.Feed(seen.shown);
  if (seen.header == taviron::caller::ZmodemHeader::None) return;
  if (seen.header == taviron::caller::ZmodemHeader::SenderStart && !downloads_.empty()) {
    StartPeer(true);
  } else if (seen.header == taviron::caller::ZmodemHeader::ReceiverReady && !uploads_.empty()) {
    StartPeer(false);
  } else {
    Type(taviron::caller::kZmodemCancel);
  }
}

void CallerTerminal::StartPeer(bool download) {
  std::vector<std::string> arguments;
  if (download) {
    arguments = {"rz", "-b", "-q", "-u"};
  } else {
    arguments = {"sz", "-b", "-q"};
    for (const std::filesystem::path& file : uploads_) arguments.push_back(file.string());
    uploads_.clear();
  }
  const LrzszPeer peer =
      StartLrzsz(std::move(arguments), download ? downloads_.string() : std::string("/"));
  if (peer.pid < 0) return;
  peer_ = peer.pid;
  peerClosed_ = false;
  peerDownloads_ = download;
  peerSocket_ = peer.socket;
}

void CallerTerminal::PumpPeer() {
  // Once the program has closed its end, what comes from the door is kept
  // for the screen rather than written into the void.
  if (!peerClosed_) peerClosed_ = !ReadReady(peerSocket_, toLine_);
  if (!peerClosed_) WriteReady(peerSocket_, toPeer_, true);
  WriteReady(master_, toLine_, isSocket_);
  int status = 0;
  if (!peerClosed_ || ::waitpid(peer_, &status, WNOHANG) != peer_) return;
  // The program has ended and its last words are on their way.
  while (!toLine_.empty()) WriteReady(master_, toLine_, isSocket_);
  runs_.push_back({peerDownloads_, WIFEXITED(status) ? WEXITSTATUS(status) : -1});
  ::close(peerSocket_);
  peerSocket_ = -1;
  peer_ = -1;
  // What the program did not take was meant for the screen or the next session.
  std::string rest;
  rest.swap(toPeer_);
  FromLine(rest);
}

}  // namespace taviron::e2e
