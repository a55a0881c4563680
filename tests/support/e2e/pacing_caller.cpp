// The slow caller's line for the batch tests. The ZMODEM frames it times are
// spotted by their lead-in as lrzsz writes them: a sender's binary headers
// with CRC-32 ("*", ZDLE, "C", type), rz's hex headers ("**", ZDLE, "B", two
// hex digits of the type). lrzsz escapes ZDLE inside data, so these never
// occur there.
#include "tests/support/e2e/pacing_caller.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "programs/taviron-caller/zmodem_watch.h"
#include "tests/support/e2e/line_io.h"

namespace taviron::e2e {

namespace {

const std::string kSenderStart =
    "**\x18"
    "B00";
const std::string kReceiverReady =
    "**\x18"
    "B01";
const std::string kFileOffer = std::string(
                                   "*\x18"
                                   "C") +
                               '\x04';
const std::string kDataHeader = std::string(
                                    "*\x18"
                                    "C") +
                                '\x0a';
const std::string kEndOfData = std::string(
                                   "*\x18"
                                   "C") +
                               '\x0b';

// Where `pattern` starts in `tail + fresh`, counted in `fresh` (may be below
// 0 when it began in the tail); npos-like -1 and below for none found.
std::vector<long> Starts(const std::string& tail, std::string_view fresh,
                         const std::string& pattern) {
  const std::string joined = tail + std::string(fresh);
  std::vector<long> starts;
  for (std::size_t at = 0; (at = joined.find(pattern, at)) != std::string::npos; ++at) {
    // A match lying wholly in the tail was found the time before.
    if (at + pattern.size() > tail.size()) {
      starts.push_back(static_cast<long>(at) - static_cast<long>(tail.size()));
    }
  }
  return starts;
}

std::string Tail(const std::string& tail, std::string_view fresh) {
  const std::string joined = tail + std::string(fresh);
  return joined.substr(joined.size() - std::min<std::size_t>(joined.size(), 4));
}

}  // namespace

PacingCaller::PacingCaller(const std::filesystem::path& deviceLink,
                           const std::filesystem::path& downloads,
                           std::vector<std::filesystem::path> uploads, Pacing pacing)
    : pacing_(pacing), link_(deviceLink), downloads_(downloads), uploads_(std::move(uploads)) {
  OpenLinkedLine(link_, master_, slave_);
  lastRead_ = toPeerFrom_ = toLineFrom_ = std::chrono::steady_clock::now();
}

PacingCaller::~PacingCaller() {
  if (peer_ > 0) {
    ::kill(peer_, SIGKILL);
    ::waitpid(peer_, nullptr, 0);
  }
  if (peerSocket_ >= 0) ::close(peerSocket_);
  std::error_code ignored;
  std::filesystem::remove(link_, ignored);
  ::close(master_);
  ::close(slave_);
}

std::vector<int> PacingCaller::Descriptors() const {
  // The line is left unread while its rate is used up, so a wait ends by time.
  std::vector<int> fds;
  if (budget_ >= 1) fds.push_back(master_);
  if (peerSocket_ >= 0) fds.push_back(peerSocket_);
  return fds;
}

void PacingCaller::Pump() {
  const Time now = std::chrono::steady_clock::now();
  budget_ = std::min(budget_ + std::chrono::duration<double>(now - lastRead_).count() *
                                   double(pacing_.bytesPerSecond),
                     16384.0);
  lastRead_ = now;
  while (budget_ >= 1) {
    char buffer[4096];
    const std::size_t want = std::min(sizeof buffer, static_cast<std::size_t>(budget_));
    const ssize_t got = ::read(master_, buffer, want);
    if (got <= 0) break;
    budget_ -= double(got);
    FromLine(std::string_view(buffer, static_cast<std::size_t>(got)), now);
  }
  if (peerSocket_ >= 0) {
    char buffer[4096];
    for (ssize_t got; (got = ::recv(peerSocket_, buffer, sizeof buffer, 0)) > 0;) {
      const std::string_view fresh(buffer, static_cast<std::size_t>(got));
      // rz ready for another file after one ended: held back for a while.
      if (peerDownloads_ && fileEnded_ && !Starts(fromPeer_, fresh, kReceiverReady).empty()) {
        fileEnded_ = false;
        toLineFrom_ = now + pacing_.holdReady;
      }
      fromPeer_ = Tail(fromPeer_, fresh);
      toLine_ += fresh;
      if (pacing_.hostChangesLine) toLine_ += fresh;
    }
    if (now >= toPeerFrom_) WriteReady(peerSocket_, toPeer_, true);
  }
  if (now >= toLineFrom_) WriteReady(master_, toLine_, false);
  if (peer_ > 0) {
    int status = 0;
    if (::waitpid(peer_, &status, WNOHANG) == peer_) {
      exitCodes_.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : -1);
      peer_ = -1;
      EndPeer();
    }
  }
}

void PacingCaller::FromLine(std::string_view bytes, Time now) {
  if (peer_ < 0) {
    if (!Starts(scanned_, bytes, kSenderStart).empty()) {
      StartPeer(true);
    } else if (!Starts(scanned_, bytes, kReceiverReady).empty()) {
      if (uploads_.empty()) {
        toLine_ += taviron::caller::kZmodemCancel;
      } else {
        StartPeer(false);
      }
    }
    scanned_ = Tail(scanned_, bytes);
    return;
  }
  if (peerDownloads_) {
    for (long at : Starts(scanned_, bytes, kFileOffer)) {
      (void)at;
      // Every offer after the first waits before rz may see it.
      if (!files_.empty()) toPeerFrom_ = std::max(toPeerFrom_, now + pacing_.holdOffer);
      files_.push_back({std::max(now, toPeerFrom_), {}, {}});
    }
    if (!files_.empty() && !Starts(scanned_, bytes, kDataHeader).empty() &&
        files_.back().firstData == Time{}) {
      files_.back().firstData = now;
    }
    if (!files_.empty() && !Starts(scanned_, bytes, kEndOfData).empty() &&
        files_.back().dataEnd == Time{}) {
      files_.back().dataEnd = now;
      fileEnded_ = true;
    }
  }
  scanned_ = Tail(scanned_, bytes);
  if (!pacing_.hostChangesLine) {
    toPeer_ += bytes;
    return;
  }
  for (char c : bytes) {
    if (c == '\n') toPeer_ += '\r';
    toPeer_ += c;
  }
}

void PacingCaller::StartPeer(bool download) {
  std::vector<std::string> arguments = {"rz", "-b", "-q"};
  if (!download) {
    arguments = {"sz", "-b", "-q"};
    for (const auto& file : uploads_) arguments.push_back(file.string());
    uploads_.clear();
  }
  const LrzszPeer peer =
      StartLrzsz(std::move(arguments), download ? downloads_.string() : std::string("/"));
  if (peer.pid < 0) return;
  peer_ = peer.pid;
  peerDownloads_ = download;
  peerSocket_ = peer.socket;
  (download ? downloadSessions_ : uploadSessions_) += 1;
}

void PacingCaller::EndPeer() {
  // Its last words go to the door; what it did not take is dropped.
  char buffer[4096];
  for (ssize_t got; (got = ::recv(peerSocket_, buffer, sizeof buffer, 0)) > 0;) {
    toLine_.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(peerSocket_);
  peerSocket_ = -1;
  toPeer_.clear();
  scanned_.clear();
}

}  // namespace taviron::e2e
