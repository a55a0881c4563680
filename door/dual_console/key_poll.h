// The two halves of one key poll, for the loops that must look at the local
// key even when the caller's byte wins (the line editor's hot keys).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "door/session/session.h"

namespace taviron::dual_console {

struct PolledKeys {
  std::string local;                   // empty, one byte, or NUL and a scan code
  std::optional<std::uint8_t> remote;  // one byte from the line (RemoteMode only)
  bool Any() const { return !local.empty() || remote.has_value(); }
  // The key the poll yields: the caller's byte replaces the local key.
  std::string Winner() const { return remote ? std::string(1, static_cast<char>(*remote)) : local; }
};

// Reads the local keyboard once and, in RemoteMode, takes at most one waiting
// line byte; letters A to Z come back in lower case.
PolledKeys PollBothSides(Session& session);

}  // namespace taviron::dual_console
