// One call from start to end: a node, the telnet greeting, the line, the
// sysop's start command, the door, the relay, and the hang-up.
#pragma once

#include <string>

#include "programs/taviron-telnetd/adapter_options.h"

namespace taviron::telnetd {

inline constexpr char kAllBusy[] = "All nodes are busy, please call again later.";
inline constexpr char kNodeUnavailable[] = "This node is not available now.";
// On a raw line the call first says which node it took: this mark, the
// node's number and a line feed, before any byte of the door's (the web
// front turns it into a word to the page).
inline constexpr char kNodeMark[] = "\x1Fnode ";

// How the caller's bytes come: through telnet, or as they are (a web line,
// whose WebSocket frames the adapter takes off before the call sees them).
enum class LineLayer { Telnet, Raw };

// Serves the call on `in` and `out` (often one socket); returns the exit code
// of the call's process. `peer` is the caller's address, may be empty.
int ServeCall(int in, int out, const std::string& peer, const AdapterOptions& options,
              LineLayer layer = LineLayer::Telnet);

// The numeric address of the socket's other end, empty when it has none.
std::string PeerAddress(int socket);

}  // namespace taviron::telnetd
