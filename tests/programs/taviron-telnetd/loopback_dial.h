// The adapter's callers all reach it the same way: a TCP connection to
// 127.0.0.1 on the port it listens on.
#pragma once

namespace taviron::telnetd_test {

// A connection to 127.0.0.1:port, as a caller's telnet client or browser
// opens it; throws when nothing answers there.
int Dial(int port);

}  // namespace taviron::telnetd_test
