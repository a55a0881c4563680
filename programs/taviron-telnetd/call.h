// One call from start to end: a node, the telnet greeting, the line, the
// sysop's start command, the door, the relay, and the hang-up.
#pragma once

#include <string>

#include "programs/taviron-telnetd/adapter_options.h"

namespace taviron::telnetd {

inline constexpr char kAllBusy[] = "All nodes are busy, please call again later.";
inline constexpr char kNodeUnavailable[] = "This node is not available now.";

// Serves the call on `in` and `out` (often one socket); returns the exit code
// of the call's process. `peer` is the caller's address, may be empty.
int ServeCall(int in, int out, const std::string& peer, const AdapterOptions& options);

// The numeric address of the socket's other end, empty when it has none.
std::string PeerAddress(int socket);

}  // namespace taviron::telnetd
