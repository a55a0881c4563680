// The caller's line on a host terminal device (a serial port, a USB serial
// adapter or a pseudo-terminal bridged to a network listener), with the
// door's own 512-byte transmit and 5000-byte receive queues in front of it.
// Sent bytes gather in the transmit queue and reach the device in one
// write() when the queue is full, at Flush (which every wait of the door
// calls first), at SendQueued (before another program uses the line) and at
// Close. Drain is no write point: it waits only for what the device holds.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "layers/platform/serial_line.h"

namespace taviron::platform::linux_host {

class SignalWatch;

class LinuxSerialLine : public SerialLine {
 public:
  // `workingDirectory` holds the optional COM1 and COM2 entries; `signals`,
  // when given, ends a wait for a full queue by throwing HostSignalled.
  explicit LinuxSerialLine(std::string workingDirectory, SignalWatch* signals = nullptr);
  ~LinuxSerialLine() override;
  LinuxSerialLine(const LinuxSerialLine&) = delete;
  LinuxSerialLine& operator=(const LinuxSerialLine&) = delete;

  bool Open(std::string_view openRequest) override;
  std::string LastFailure() const override { return lastFailure_; }
  void Send(std::string_view bytes) override;
  std::size_t TransmitFree() override;
  // Waits until a real port has sent what the device holds; the queue stays.
  void Drain() override;
  std::size_t Waiting() override;
  std::optional<std::uint8_t> Take() override;
  void Close() override;
  // The session is local: the line will not be opened. Told to the watcher.
  void StayLocal() override;

  // `watcher` learns which line the session uses before a byte goes on it:
  // the port about to be opened, or 0 for a local session.
  void WatchUse(std::function<void(int port)> watcher) { watcher_ = std::move(watcher); }

  // Hands the device what it takes now of the queued bytes, without waiting;
  // called before the door waits or shows its local screen, so no byte is
  // held back while the door sleeps and the caller's copy goes first.
  void Flush();
  // Hands the device everything queued, waiting while it has no room, then
  // waits as Drain does: the line is empty when it returns.
  void SendQueued();

  // The descriptor to poll for received bytes; -1 while the line is closed
  // and once the other end has gone, so that a waiter is not woken by it.
  int InputDescriptor() const { return hungUp_ ? -1 : fd_; }
  // The device that COM`port` stands for; empty for a port not served.
  std::string DevicePath(int port) const;
  // The line is gone for good (a read or write failed, or poll reported its
  // other side closed): nothing more is read or sent, and the door's next
  // wait ends the session as a hang-up signal does.
  void HangUp();

 protected:
  // The one place bytes go to the device: ::write(), as the tests count it.
  virtual ssize_t WriteDevice(const char* bytes, std::size_t count);

 private:
  // Blocks until the device accepts bytes again (or the other end is gone).
  void WaitWritable();
  void WaitDeviceEmpty();
  // Moves what the device holds into the receive queue, up to its size.
  void Receive();

  std::string workingDirectory_;
  std::string lastFailure_;
  SignalWatch* signals_;
  int fd_ = -1;
  bool modemLines_ = false;  // a real serial device rather than a pseudo-terminal
  bool hungUp_ = false;
  // The device's settings before the door made it raw, put back at Close.
  termios saved_{};
  bool haveSaved_ = false;
  std::function<void(int port)> watcher_;
  std::string transmit_;
  std::deque<std::uint8_t> receive_;
};

}  // namespace taviron::platform::linux_host
