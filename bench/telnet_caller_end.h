// The caller's end of a line in bench_telnet: a bare pseudo-terminal master,
// or a telnet connection read through libtelnet as a client that agrees to
// binary and names its terminal "xterm"; and the pumping that moves its bytes.
#pragma once

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/bench_door.h"

struct telnet_t;
union telnet_event_t;

namespace taviron::bench {

class CallerEnd {
 public:
  // Bare: a raw pair whose slave becomes `node`/COM1.
  explicit CallerEnd(const std::filesystem::path& node);
  // Telnet: a connection to 127.0.0.1:port.
  explicit CallerEnd(int port);
  ~CallerEnd();
  CallerEnd(const CallerEnd&) = delete;
  CallerEnd& operator=(const CallerEnd&) = delete;

  // Data from the door goes to `sink` (a transfer program) instead of being kept.
  void SinkTo(int sink) { sink_ = sink; }
  int Fd() const { return fd_; }
  const std::string& Received() const { return received_; }
  std::size_t Moved() const { return moved_; }
  // When the byte at `offset` of Received() arrived.
  Clock::time_point ArrivalOf(std::size_t offset) const;

  void Send(std::string_view bytes);
  bool Pending() const { return !out_.empty(); }
  // Reads what is there (once poll said so).
  bool Read();
  void Flush();
  std::string& ToSink() { return toSink_; }

 private:
  static void OnEvent(telnet_t*, telnet_event_t* event, void* self);
  void Data(std::string_view bytes);

  int fd_ = -1;
  int slave_ = -1;
  telnet_t* telnet_ = nullptr;
  int sink_ = -1;
  std::string out_;
  std::string received_;
  std::string toSink_;
  std::size_t moved_ = 0;
  std::vector<std::pair<std::size_t, Clock::time_point>> arrivals_;
};

// One pass of poll over the end, for at most `wait`.
void Pump(CallerEnd& end, Clock::duration wait);
// Pumps until `text` arrives after `from`; the offset after it, npos when
// `limit` passed first.
std::size_t AwaitText(CallerEnd& end, std::string_view text, std::size_t from,
                      Clock::duration limit = std::chrono::milliseconds(10000));
// Pumps for `pause`.
void Settle(CallerEnd& end, Clock::duration pause);

}  // namespace taviron::bench
