// The listening sockets of --listen and --web.
#pragma once

#include <string>

namespace taviron::telnetd {

// Listens on ADDRESS:PORT (a port of 0 takes a free one; the address in
// brackets for IPv6), non-blocking. The descriptor, with the address taken
// in `shown`, or -1 with a logged reason that names `option`.
int OpenListeningSocket(const std::string& address, const std::string& option, std::string& shown);

}  // namespace taviron::telnetd
