// The attached sysop's terminal: the door's screen drawn by the same
// renderer as a local console, the sysop's keys sent to the door as local
// keys, the door's beeps rung here, until the session ends, the sysop
// detaches with Ctrl-] or another sysop takes over.
#pragma once

#include <string>

#include "programs/taviron-console/door_connection.h"

namespace taviron::console_client {

enum class AttachEnd { SessionEnded, Detached, TakenOver, Lost, BadInput };

struct AttachResult {
  AttachEnd end;
  std::string text;  // the door's own words, when it said any
};

// The detach key: Ctrl-], as telnet has it.
inline constexpr char kDetachKey = 0x1d;

// Runs on the terminal of standard input and output, which must be one.
// `help` is shown on the status row for the first seconds or until a key.
AttachResult RunAttached(DoorConnection& door, const std::string& help);

}  // namespace taviron::console_client
