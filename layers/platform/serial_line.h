// The caller's serial line with the door's own queues (512 bytes out, 5000 in).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace taviron::platform {

inline constexpr std::size_t kTransmitQueueSize = 512;
inline constexpr std::size_t kReceiveQueueSize = 5000;

struct LineSettingsRequest {
  int port = 0;  // 1 for COM1, 2 for COM2
  long speed = 0;
  char parity = 'N';  // N, O, E, M or S
  int dataBits = 8;
  int stopBitsTimesTwo = 2;  // 2 for one stop bit, 3 for 1.5, 4 for 2
};

// Parses an open request such as "COM1:2400,N,8,1,rs,ds,RB5000"; nothing for a
// port, speed or setting that the serial layer does not serve.
std::optional<LineSettingsRequest> ParseOpenRequest(std::string_view request);

class SerialLine {
 public:
  virtual ~SerialLine() = default;
  // Opens the port of an open request; false when it cannot be served or opened.
  virtual bool Open(std::string_view openRequest) = 0;
  // Queues bytes for sending, waiting only while the transmit queue is full.
  virtual void Send(std::string_view bytes) = 0;
  // Free space of the transmit queue, kTransmitQueueSize when it is empty.
  virtual std::size_t TransmitFree() = 0;
  // Waits for the line to empty of what has been handed to the device; a
  // platform with a queue of its own in front of the device keeps it until
  // its next write point (a full queue, a wait for input).
  virtual void Drain() = 0;
  // Number of received bytes waiting.
  virtual std::size_t Waiting() = 0;
  // Takes one received byte, nothing when none waits.
  virtual std::optional<std::uint8_t> Take() = 0;
  // Sends what is queued, then drops DTR and RTS and releases the port.
  virtual void Close() = 0;
  // Why the last Open failed, as the host names the line
  // ("/srv/bbs/node1/COM1: No such file or directory"), for the sysop's log.
  virtual std::string LastFailure() const { return {}; }
  // The session is local and will not open the line; a platform that must
  // know which line a session uses before deciding anything learns it here.
  virtual void StayLocal() {}
};

}  // namespace taviron::platform
