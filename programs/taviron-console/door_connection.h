// A connection to a door's console socket: found in the door's directory,
// checked to be this user's own on both sides, with blocking helpers for the
// greeting and non-blocking reading afterwards.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "layers/console_protocol/console_protocol.h"

namespace taviron::console_client {

class DoorConnection {
 public:
  enum class Outcome { Connected, NoSocket, NotOwn, NoAnswer, Refused };
  // Connects to the console socket in `directory`.
  Outcome Connect(const std::string& directory);
  ~DoorConnection();
  int Descriptor() const { return fd_; }

  // Sends a whole message; false when the door has gone.
  bool Send(std::string_view bytes);
  // The next message, waiting at most `limit`; nothing on time-out, on the
  // end of the connection (then Closed()) or on garbage (then Failed()).
  std::optional<console_protocol::Message> Receive(std::chrono::milliseconds limit);
  // Reads what is there without waiting; false when the door closed or
  // sent garbage. Messages are then taken with Next().
  bool Pump();
  std::optional<console_protocol::Message> Next() { return reader_.Next(); }
  bool Closed() const { return closed_; }
  bool Failed() const { return reader_.Failed(); }
  // True when nothing at all has come from the door.
  bool Silent() const { return !heard_; }

 private:
  int fd_ = -1;
  bool closed_ = false;
  bool heard_ = false;
  console_protocol::MessageReader reader_;
};

// Connects to the door in `directory`; with `wait`, a directory without a
// door answering is watched (inotify, no polling) until one offers its
// socket. The outcome of the last try.
DoorConnection::Outcome ConnectWhenReady(DoorConnection& door, const std::string& directory,
                                         bool wait);

// Who this sysop is, for the door to show a second sysop: user and terminal.
std::string SysopName();

}  // namespace taviron::console_client
