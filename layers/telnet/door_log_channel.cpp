// The reader's side of the door's log channel.
#include "layers/telnet/door_log_channel.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

namespace taviron::telnet {

namespace {

// The descriptor the door finds its channel on (the first one passed on
// beside the standard three), and the variable that says so.
constexpr int kChildDescriptor = 3;
constexpr char kChildVariable[] = "TAVIRON_LOG_FD";

}  // namespace

std::vector<std::string> DoorLogLines::Take(std::string_view bytes) {
  std::vector<std::string> lines;
  for (const char c : bytes) {
    if (c == '\n') {
      lines.push_back(std::move(partial_));
      partial_.clear();
      continue;
    }
    const auto byte = static_cast<unsigned char>(c);
    partial_ += byte < 0x20 || byte == 0x7f ? '?' : c;
    if (partial_.size() == kLongestDoorLogLine) {
      lines.push_back(std::move(partial_));
      partial_.clear();
    }
  }
  return lines;
}

std::optional<std::string> DoorLogLines::Rest() {
  if (partial_.empty()) return std::nullopt;
  std::string rest = std::move(partial_);
  partial_.clear();
  return rest;
}

DoorLogChannel::DoorLogChannel(bool open, std::string prefix) : prefix_(std::move(prefix)) {
  int ends[2];
  if (!open || ::pipe2(ends, O_CLOEXEC) != 0) return;
  read_ = ends[0];
  write_ = ends[1];
  ::fcntl(read_, F_SETFL, ::fcntl(read_, F_GETFL) | O_NONBLOCK);
}

DoorLogChannel::~DoorLogChannel() {
  CloseWriteEnd();
  CloseReadEnd();
}

std::vector<std::pair<std::string, std::string>> DoorLogChannel::ChildEnvironment() const {
  if (write_ < 0) return {};
  return {{kChildVariable, std::to_string(kChildDescriptor)}};
}

void DoorLogChannel::CloseWriteEnd() {
  if (write_ >= 0) ::close(write_);
  write_ = -1;
}

void DoorLogChannel::CloseReadEnd() {
  if (read_ >= 0) ::close(read_);
  read_ = -1;
}

void DoorLogChannel::Emit(const std::string& line) const {
  std::fprintf(stderr, "%s%s\n", prefix_.c_str(), line.c_str());
}

bool DoorLogChannel::Forward() {
  char bytes[4096];
  while (read_ >= 0) {
    const ssize_t got = ::read(read_, bytes, sizeof bytes);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && errno == EAGAIN) return true;
    if (got <= 0) break;
    for (const std::string& line : lines_.Take({bytes, static_cast<std::size_t>(got)})) Emit(line);
  }
  if (auto rest = lines_.Rest()) Emit(*rest);
  CloseReadEnd();
  return false;
}

void DoorLogChannel::Finish() {
  // The door has ended: what it wrote is all in the pipe, and a program it
  // left behind does not hold the channel (the door keeps it close-on-exec).
  Forward();
  if (auto rest = lines_.Rest()) Emit(*rest);
  CloseReadEnd();
}

}  // namespace taviron::telnet
