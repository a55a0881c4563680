// The caller's line on a host terminal device (a serial port, a USB serial
// adapter or a pseudo-terminal bridged to a network listener), with the
// door's own 512-byte transmit and 5000-byte receive queues in front of it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "platform/serial_line.h"

namespace taviron::platform::linux_host {

class SignalWatch;

class LinuxSerialLine : public SerialLine {
 public:
  // `workingDirectory` holds the optional COM1 and COM2 entries; `signals`,
  // when given, ends a wait for a full queue by throwing HostSignalled.
  explicit LinuxSerialLine(std::string workingDirectory, const SignalWatch* signals = nullptr);
  ~LinuxSerialLine() override;
  LinuxSerialLine(const LinuxSerialLine&) = delete;
  LinuxSerialLine& operator=(const LinuxSerialLine&) = delete;

  bool Open(std::string_view openRequest) override;
  void Send(std::string_view bytes) override;
  std::size_t TransmitFree() override;
  void Drain() override;
  std::size_t Waiting() override;
  std::optional<std::uint8_t> Take() override;
  void Close() override;

  // The descriptor to poll for received bytes; -1 while the line is closed
  // and once the other end has gone, so that a waiter is not woken by it.
  int InputDescriptor() const { return hungUp_ ? -1 : fd_; }
  // The device that COM`port` stands for; empty for a port not served.
  std::string DevicePath(int port) const;

 private:
  // Writes what the device accepts without waiting.
  void Flush();
  // Blocks until the device accepts bytes again (or the other end is gone).
  void WaitWritable();
  // Moves what the device holds into the receive queue, up to its size.
  void Receive();
  void HangUp();

  std::string workingDirectory_;
  const SignalWatch* signals_;
  int fd_ = -1;
  bool modemLines_ = false;  // a real serial device rather than a pseudo-terminal
  bool hungUp_ = false;
  std::string transmit_;
  std::deque<std::uint8_t> receive_;
};

}  // namespace taviron::platform::linux_host
