// --listen: a listening socket that serves every call in a process of its own
// until SIGTERM.
#pragma once

#include <string>

#include "programs/taviron-telnetd/adapter_options.h"

namespace taviron::telnetd {

// Listens on ADDRESS:PORT (a port of 0 takes a free one; the address in
// brackets for IPv6) and prints "listening on ADDRESS:PORT" with the port
// taken on standard output. Returns the exit code.
int ListenForCalls(const AdapterOptions& options);

}  // namespace taviron::telnetd
