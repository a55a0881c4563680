// syslog(3) under the ident "taviron". The connection is opened lazily by the
// first line, so a door that never logs never touches the log socket. The log
// channel is a pipe or socket that the program running the door reads.
#include "layers/platform/linux/linux_system_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <string>

namespace taviron::platform::linux_host {

namespace {

// One write to a pipe of at most this many bytes is never mixed with another.
constexpr std::size_t kLongestChannelLine = PIPE_BUF - 1;

}  // namespace

LinuxSystemLog::LinuxSystemLog() {
  ::openlog("taviron", LOG_PID, LOG_USER);
}

LinuxSystemLog::~LinuxSystemLog() {
  ::closelog();
}

void LinuxSystemLog::Write(std::string_view line) {
  const std::string text(line);
  ::syslog(LOG_USER | LOG_INFO, "%s", text.c_str());
}

ChannelLog::ChannelLog(std::unique_ptr<SystemLog> first, int channel)
    : first_(std::move(first)), channel_(channel) {}

ChannelLog::~ChannelLog() {
  ::close(channel_);
}

void ChannelLog::Write(std::string_view line) {
  first_->Write(line);
  std::string text(line.substr(0, kLongestChannelLine));
  // A line end inside the text would make two lines of one.
  for (char& c : text) {
    if (c == '\n' || c == '\r') c = ' ';
  }
  text += '\n';
  ssize_t put = -1;
  do {
    put = ::write(channel_, text.data(), text.size());
  } while (put < 0 && errno == EINTR);
}

int TakeLogChannel() {
  const char* value = std::getenv(kLogChannelVariable);
  if (value == nullptr) return -1;
  int fd = -1;
  const char* end = value + std::strlen(value);
  const auto [stop, error] = std::from_chars(value, end, fd);
  ::unsetenv(kLogChannelVariable);
  if (error != std::errc() || stop != end || fd < 0) return -1;
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !(S_ISFIFO(info.st_mode) || S_ISSOCK(info.st_mode))) return -1;
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  const int status = ::fcntl(fd, F_GETFL);
  if (status >= 0) ::fcntl(fd, F_SETFL, status | O_NONBLOCK);
  return fd;
}

std::unique_ptr<SystemLog> WithLogChannel(std::unique_ptr<SystemLog> log) {
  const int channel = TakeLogChannel();
  if (channel < 0) return log;
  return std::make_unique<ChannelLog>(std::move(log), channel);
}

}  // namespace taviron::platform::linux_host
