// The spotter's patterns, followed one byte at a time so that a header cut
// across two reads is still seen.
#include "layers/telnet/transfer_spotter.h"

#include <string_view>

namespace taviron::telnet {

namespace {

constexpr char kZdle = '\x18';
// A hex header: ZPAD ZPAD ZDLE 'B', then the type as two hex digits. Any
// such header starts a session; ZFIN (type 08) begins its end. Within a
// session's data ZDLE is always followed by an escape code, which "B" is
// only for a control byte escaped on request; the "OO" that must follow
// ZFIN makes a false end the less likely still.
constexpr std::string_view kHexHeader =
    "**\x18"
    "B";
constexpr std::string_view kFinHeader =
    "**\x18"
    "B08";
constexpr int kCancelRun = 5;

// One step through `pattern` (which starts with "**"): the bytes of it now
// matched. A mismatched '*' may still begin the pattern, or continue it
// after a first '*'.
std::size_t Follow(std::size_t matched, char byte, std::string_view pattern) {
  if (byte == pattern[matched]) return matched + 1;
  if (byte != '*') return 0;
  return matched == 2 ? 2 : 1;
}

}  // namespace

bool TransferSpotter::Step(Direction& direction, char byte) {
  direction.cancels = byte == kZdle ? direction.cancels + 1 : 0;
  if (!running_) {
    direction.matched = Follow(direction.matched, byte, kHexHeader);
    if (direction.matched < kHexHeader.size()) return false;
    running_ = true;
    finishing_ = false;
    caller_ = {};
    door_ = {};
    return true;
  }
  bool ended = direction.cancels >= kCancelRun;
  if (finishing_ && byte == 'O' && direction.previous == 'O') ended = true;
  direction.matched = Follow(direction.matched, byte, kFinHeader);
  if (direction.matched == kFinHeader.size()) {
    finishing_ = true;
    direction.matched = 0;
  }
  if (!ended) return false;
  running_ = false;
  finishing_ = false;
  caller_ = {};
  door_ = {};
  return true;
}

std::size_t TransferSpotter::Advance(std::string_view bytes, Instant now, bool fromCaller) {
  if (!bytes.empty()) lastByte_ = now;
  Direction& direction = fromCaller ? caller_ : door_;
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    if (Step(direction, bytes[at])) return at + 1;
    direction.previous = bytes[at];
  }
  return bytes.size();
}

void TransferSpotter::Expire(Instant now) {
  if (running_ && now >= SilenceEnds()) {
    running_ = false;
    finishing_ = false;
    caller_ = {};
    door_ = {};
  }
}

}  // namespace taviron::telnet
