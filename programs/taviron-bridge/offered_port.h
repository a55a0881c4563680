// The caller's line where a host offers it as a port to connect to (ENiGMA½'s
// io: socket gives the door its {srvPort}): the bridge connects and carries
// the socket as it carries one the host hands over.
#pragma once

#include <string>

namespace taviron::bridge {

// How long the bridge waits for the host to take the connection.
inline constexpr int kConnectWaitMs = 10000;

// A connected stream socket to `host` (a name or a numeric address) at
// `port`, blocking and closed on exec; -1 with `error` set when no address
// of the host took the connection within kConnectWaitMs.
int ConnectToOfferedPort(const std::string& host, const std::string& port, std::string& error);

}  // namespace taviron::bridge
