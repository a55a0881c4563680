// The Origin check of the caller's line. Host names compare without regard
// to case; a port left out stands for the scheme's default one, so that a
// page on https://bbs.example.org behind a proxy that passes Host on as
// "bbs.example.org" or "bbs.example.org:443" is the same site.
#include "programs/taviron-telnetd/origin_check.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace taviron::telnetd {

namespace {

struct Authority {
  std::string host;  // lower case, IPv6 in brackets
  std::string port;  // digits, never empty
};

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

bool AllDigits(std::string_view text) {
  return !text.empty() && text.size() <= 5 &&
         std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

// "host", "host:port", "[v6]" or "[v6]:port"; `defaultPort` when none.
std::optional<Authority> ParseAuthority(std::string_view text, std::string_view defaultPort) {
  if (text.empty()) return std::nullopt;
  std::string_view host = text;
  std::string_view port;
  if (text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return std::nullopt;
    host = text.substr(0, close + 1);
    const std::string_view rest = text.substr(close + 1);
    if (!rest.empty()) {
      if (rest.front() != ':') return std::nullopt;
      port = rest.substr(1);
      if (!AllDigits(port)) return std::nullopt;
    }
  } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
    host = text.substr(0, colon);
    port = text.substr(colon + 1);
    if (!AllDigits(port)) return std::nullopt;
  }
  const bool clean = !host.empty() && std::none_of(host.begin(), host.end(), [](unsigned char c) {
    return c <= ' ' || c == '/' || c == '@' || c == '?' || c == '#' || c >= 0x7F;
  });
  if (!clean) return std::nullopt;
  // Leading zeros ("080") name the same port.
  while (port.size() > 1 && port.front() == '0') port.remove_prefix(1);
  return Authority{Lower(host), std::string(port.empty() ? defaultPort : port)};
}

// "http://authority" or "https://authority", nothing after the authority.
std::optional<Authority> ParseOrigin(std::string_view origin, std::string& defaultPort) {
  const std::string lower = Lower(origin);
  std::string_view rest;
  if (lower.starts_with("http://")) {
    defaultPort = "80";
    rest = origin.substr(7);
  } else if (lower.starts_with("https://")) {
    defaultPort = "443";
    rest = origin.substr(8);
  } else {
    return std::nullopt;
  }
  return ParseAuthority(rest, defaultPort);
}

}  // namespace

bool OriginAllowed(std::string_view origin, std::string_view host,
                   const std::vector<std::string>& allowed) {
  if (origin.empty()) return true;
  const std::string lower = Lower(origin);
  for (const std::string& entry : allowed) {
    if (entry == "*" || Lower(entry) == lower) return true;
  }
  std::string defaultPort;
  const std::optional<Authority> from = ParseOrigin(origin, defaultPort);
  if (!from) return false;
  const std::optional<Authority> to = ParseAuthority(host, defaultPort);
  return to && from->host == to->host && from->port == to->port;
}

}  // namespace taviron::telnetd
