// The caller's line over termios. The device is opened non-blocking: the
// door's queues sit in front of it. Received bytes move whenever the door
// looks at the line; sent bytes wait in the transmit queue until it is full,
// flushed before a wait or sent before another program runs, so a whole
// screen is one write(). The door waits (in poll, never spinning) only while
// its transmit queue is full or being sent out.
#include "layers/platform/linux/line/linux_serial.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "layers/platform/linux/signals/linux_signals.h"

namespace taviron::platform::linux_host {

namespace {

// A bounded wait for the device while closing, so that a peer that stopped
// reading cannot hold the door forever on its way out.
constexpr int kCloseWaitMs = 10000;

std::optional<speed_t> SpeedCode(long speed) {
  switch (speed) {
    case 75:
      return B75;
    case 110:
      return B110;
    case 150:
      return B150;
    case 300:
      return B300;
    case 600:
      return B600;
    case 1200:
      return B1200;
    case 1800:
      return B1800;
    case 2400:
      return B2400;
    case 4800:
      return B4800;
    case 9600:
      return B9600;
    case 19200:
      return B19200;
    default:
      return std::nullopt;
  }
}

std::optional<tcflag_t> FramingFlags(const LineSettingsRequest& settings) {
  tcflag_t flags = 0;
  switch (settings.dataBits) {
    case 5:
      flags |= CS5;
      break;
    case 6:
      flags |= CS6;
      break;
    case 7:
      flags |= CS7;
      break;
    case 8:
      flags |= CS8;
      break;
    default:
      return std::nullopt;
  }
  switch (settings.parity) {
    case 'N':
      break;
    case 'O':
      flags |= PARENB | PARODD;
      break;
    case 'E':
      flags |= PARENB;
      break;
    // With CMSPAR the parity bit is fixed: PARODD makes it 1 (mark), without
    // it the bit is 0 (space).
    case 'M':
      flags |= PARENB | CMSPAR | PARODD;
      break;
    case 'S':
      flags |= PARENB | CMSPAR;
      break;
    default:
      return std::nullopt;
  }
  switch (settings.stopBitsTimesTwo) {
    case 2:
      break;
    // termios knows one or two stop bits only, so 1.5 asks for two; the
    // common UARTs send 1.5 stop bits for CSTOPB with 5 data bits anyway.
    case 3:
    case 4:
      flags |= CSTOPB;
      break;
    default:
      return std::nullopt;
  }
  return flags;
}

constexpr tcflag_t kFramingMask = CSIZE | PARENB | PARODD | CMSPAR | CSTOPB;

// Raw bytes both ways with the requested framing, no handshake of any kind
// and no notice taken of the carrier.
bool ApplySettings(int fd, speed_t speed, tcflag_t framing, bool checkFraming) {
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) return false;
  ::cfmakeraw(&settings);
  settings.c_iflag &= ~(IXON | IXOFF | IXANY | INPCK);
  settings.c_cflag &= ~(kFramingMask | CRTSCTS);
  settings.c_cflag |= framing | CLOCAL | CREAD;
  // One byte satisfies a read, so that read() returns 0 only at a hang-up.
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (::cfsetispeed(&settings, speed) != 0 || ::cfsetospeed(&settings, speed) != 0) return false;
  if (::tcsetattr(fd, TCSANOW, &settings) != 0) return false;

  // tcsetattr succeeds when any part was taken, so look at what the device
  // kept. A pseudo-terminal always frames as 8 data bits without parity and
  // has no wire where framing could matter; a real port must keep it all.
  termios applied{};
  if (::tcgetattr(fd, &applied) != 0 || ::cfgetospeed(&applied) != speed) return false;
  return !checkFraming || (applied.c_cflag & kFramingMask) == framing;
}

void SetModemLine(int fd, unsigned long request, int bits) {
  ::ioctl(fd, request, &bits);
}

}  // namespace

LinuxSerialLine::LinuxSerialLine(std::string workingDirectory, SignalWatch* signals)
    : workingDirectory_(std::move(workingDirectory)), signals_(signals) {
  transmit_.reserve(kTransmitQueueSize);
}

LinuxSerialLine::~LinuxSerialLine() {
  Close();
}

std::string LinuxSerialLine::DevicePath(int port) const {
  if (port != 1 && port != 2) return {};
  const std::string entry = workingDirectory_ + "/COM" + std::to_string(port);
  struct stat info {};
  if (::lstat(entry.c_str(), &info) == 0) return entry;
  return port == 1 ? "/dev/ttyS0" : "/dev/ttyS1";
}

bool LinuxSerialLine::Open(std::string_view openRequest) {
  Close();
  const std::optional<LineSettingsRequest> settings = ParseOpenRequest(openRequest);
  lastFailure_ = "a port, speed or setting the line cannot serve";
  if (!settings) return false;
  const std::optional<speed_t> speed = SpeedCode(settings->speed);
  const std::optional<tcflag_t> framing = FramingFlags(*settings);
  const std::string device = DevicePath(settings->port);
  if (!speed || !framing || device.empty()) return false;
  if (watcher_) watcher_(settings->port);

  // O_NOCTTY: the caller's line must never become the door's controlling
  // terminal, or a hang-up there would signal the door.
  const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    lastFailure_ = device + ": " + std::strerror(errno);
    return false;
  }
  int lines = 0;
  const bool modemLines = ::ioctl(fd, TIOCMGET, &lines) == 0;
  termios before{};
  const bool saved = ::tcgetattr(fd, &before) == 0;
  if (!::isatty(fd) || !ApplySettings(fd, *speed, *framing, modemLines)) {
    lastFailure_ = device + ": " + std::strerror(errno);
    if (saved) ::tcsetattr(fd, TCSANOW, &before);
    ::close(fd);
    return false;
  }
  lastFailure_.clear();
  saved_ = before;
  haveSaved_ = saved;
  if (modemLines) {
    SetModemLine(fd, TIOCMBIS, TIOCM_DTR);
    SetModemLine(fd, TIOCMBIC, TIOCM_RTS);
  }
  fd_ = fd;
  modemLines_ = modemLines;
  hungUp_ = false;
  return true;
}

void LinuxSerialLine::StayLocal() {
  if (watcher_) watcher_(0);
}

void LinuxSerialLine::HangUp() {
  if (fd_ < 0 || hungUp_) return;
  // Nobody will read what is queued; dropping it keeps Send and Drain from
  // waiting for ever.
  hungUp_ = true;
  transmit_.clear();
  // The line will not come back: the door's next wait ends the session as
  // a hang-up signal would, instead of waiting out the caller's time.
  if (signals_ != nullptr) signals_->NotifyLineGone();
}

ssize_t LinuxSerialLine::WriteDevice(const char* bytes, std::size_t count) {
  return ::write(fd_, bytes, count);
}

void LinuxSerialLine::Flush() {
  while (fd_ >= 0 && !hungUp_ && !transmit_.empty()) {
    const ssize_t written = WriteDevice(transmit_.data(), transmit_.size());
    if (written > 0) {
      transmit_.erase(0, static_cast<std::size_t>(written));
    } else if (written < 0 && errno == EINTR) {
      continue;
    } else if (written < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      HangUp();
    }
  }
}

void LinuxSerialLine::WaitWritable() {
  pollfd watched[2] = {{fd_, POLLOUT, 0}, {-1, POLLIN, 0}};
  if (signals_ != nullptr) watched[1].fd = signals_->Descriptor();
  for (;;) {
    if (signals_ != nullptr) signals_->ThrowIfSignalled();
    const int ready = ::poll(watched, 2, -1);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0 || (watched[0].revents & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
      HangUp();
      return;
    }
    if ((watched[0].revents & POLLOUT) != 0) return;
  }
}

void LinuxSerialLine::Send(std::string_view bytes) {
  while (!bytes.empty() && fd_ >= 0 && !hungUp_) {
    if (transmit_.size() == kTransmitQueueSize) {
      // Full: the queue goes to the device, waiting while it has no room.
      Flush();
      if (transmit_.size() == kTransmitQueueSize) WaitWritable();
      continue;
    }
    const std::size_t count = std::min(kTransmitQueueSize - transmit_.size(), bytes.size());
    transmit_.append(bytes.substr(0, count));
    bytes.remove_prefix(count);
  }
}

std::size_t LinuxSerialLine::TransmitFree() {
  // The driver empties the queue while it is being asked about it.
  Flush();
  return kTransmitQueueSize - transmit_.size();
}

void LinuxSerialLine::Drain() {
  // Not a write point: what the door has queued stays queued until the queue
  // is full or the door waits, so a screen reaches the device in one write().
  // What the device already holds goes out at the line speed on a real port.
  WaitDeviceEmpty();
}

void LinuxSerialLine::SendQueued() {
  Flush();
  while (!transmit_.empty() && fd_ >= 0 && !hungUp_) {
    WaitWritable();
    Flush();
  }
  WaitDeviceEmpty();
}

void LinuxSerialLine::WaitDeviceEmpty() {
  // A pseudo-terminal has no wire to wait for; a real port empties its
  // driver buffer at the line speed.
  if (fd_ >= 0 && !hungUp_ && modemLines_) {
    while (::tcdrain(fd_) != 0 && errno == EINTR) {
      if (signals_ != nullptr) signals_->ThrowIfSignalled();
    }
  }
}

void LinuxSerialLine::Receive() {
  std::uint8_t buffer[1024];
  while (fd_ >= 0 && !hungUp_ && receive_.size() < kReceiveQueueSize) {
    const std::size_t wanted = std::min(sizeof buffer, kReceiveQueueSize - receive_.size());
    const ssize_t got = ::read(fd_, buffer, wanted);
    if (got > 0) {
      receive_.insert(receive_.end(), buffer, buffer + got);
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      return;
    } else {
      // End of file or EIO: the other end of a pseudo-terminal has closed.
      HangUp();
    }
  }
}

std::size_t LinuxSerialLine::Waiting() {
  Receive();
  return receive_.size();
}

std::optional<std::uint8_t> LinuxSerialLine::Take() {
  if (receive_.empty()) Receive();
  if (receive_.empty()) return std::nullopt;
  const std::uint8_t byte = receive_.front();
  receive_.pop_front();
  return byte;
}

void LinuxSerialLine::Close() {
  if (fd_ < 0) return;
  Flush();
  while (!transmit_.empty() && !hungUp_) {
    pollfd watched{fd_, POLLOUT, 0};
    const int ready = ::poll(&watched, 1, kCloseWaitMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || (watched.revents & POLLOUT) == 0) break;
    Flush();
  }
  if (modemLines_ && !hungUp_) {
    ::tcdrain(fd_);
    SetModemLine(fd_, TIOCMBIC, TIOCM_DTR | TIOCM_RTS);
  }
  // The device goes back to the settings it had before the door opened it,
  // at once: what was queued is on its way or dropped already, and a line
  // that hung up may refuse, which changes nothing.
  if (haveSaved_) ::tcsetattr(fd_, TCSANOW, &saved_);
  haveSaved_ = false;
  ::close(fd_);
  fd_ = -1;
  modemLines_ = false;
  hungUp_ = false;
  transmit_.clear();
  receive_.clear();
}

}  // namespace taviron::platform::linux_host
