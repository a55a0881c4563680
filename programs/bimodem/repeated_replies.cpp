// Passes the caller's replies on, a repeated hex header once (repeated_replies.h).
#include "programs/bimodem/repeated_replies.h"

namespace taviron::bimodem {
namespace {

bool IsHexDigit(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}

// The length of the hex header that starts at `at` (ZPAD ZPAD ZDLE 'B',
// fourteen hex digits, CR and LF with or without its high bit, as lrzsz
// writes them), 0 when no whole one does. `withXon` is set when the XON that
// follows most headers comes with it.
std::size_t HexHeaderAt(std::string_view bytes, std::size_t at, bool& withXon) {
  static constexpr std::string_view kLead =
      "**\x18"
      "B";
  constexpr std::size_t kLength = kLead.size() + 14 + 2;
  if (bytes.size() - at < kLength || bytes.substr(at, kLead.size()) != kLead) return 0;
  for (std::size_t i = at + kLead.size(); i < at + kLead.size() + 14; ++i) {
    if (!IsHexDigit(bytes[i])) return 0;
  }
  const char lineEnd = bytes[at + kLength - 1];
  if (bytes[at + kLength - 2] != '\r' || (lineEnd != '\n' && lineEnd != '\x8a')) return 0;
  withXon = bytes.size() > at + kLength && bytes[at + kLength] == '\x11';
  return kLength;
}

}  // namespace

std::string RepeatedReplies::Pass(std::string_view fresh) {
  std::string passed;
  passed.reserve(fresh.size());
  std::size_t at = 0;
  while (at < fresh.size()) {
    const std::size_t star = fresh.find('*', at);
    if (star != at) {
      // Bytes that are no header: what follows is no repeat of the last.
      const std::size_t upTo = star == std::string_view::npos ? fresh.size() : star;
      passed.append(fresh.substr(at, upTo - at));
      last_.clear();
      at = upTo;
      continue;
    }
    bool withXon = false;
    const std::size_t length = HexHeaderAt(fresh, at, withXon);
    if (length == 0) {
      passed += '*';
      last_.clear();
      ++at;
      continue;
    }
    const std::string_view header = fresh.substr(at, length);
    if (header != last_) {
      passed.append(fresh.substr(at, length + (withXon ? 1 : 0)));
      last_ = header;
    }
    at += length + (withXon ? 1 : 0);
  }
  return passed;
}

}  // namespace taviron::bimodem
