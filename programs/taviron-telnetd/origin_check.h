// Which web pages may open a caller's line: the WebSocket's Origin against
// the Host it was asked of, and the origins the sysop allows besides.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace taviron::telnetd {

// True when a browser on `origin` (the Origin header, "scheme://host[:port]")
// may open the line: it names the same host and port as `host` (the Host
// header, a default port of 80 or 443 written or not), or it is one of
// `allowed` ("*" allows any). A request without an Origin comes from no
// browser page and is let in; a malformed one is not.
bool OriginAllowed(std::string_view origin, std::string_view host,
                   const std::vector<std::string>& allowed);

}  // namespace taviron::telnetd
