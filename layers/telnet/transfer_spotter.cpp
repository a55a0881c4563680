// The spotter's patterns, followed one byte at a time so that a header cut
// across two reads is still seen.
#include "layers/telnet/transfer_spotter.h"

#include <algorithm>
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

// What may follow a ZFIN header in a session that is closing: more hex
// headers (ZFIN again) with their CR, LF (or LF with the high bit) and XON,
// and the "OO".
bool MayClose(char byte) {
  const auto code = static_cast<unsigned char>(byte);
  return (byte >= '0' && byte <= '9') || (byte >= 'a' && byte <= 'f') || byte == '*' ||
         byte == 'B' || byte == 'O' || code == 0x18 || code == '\r' || code == '\n' ||
         code == 0x8A || code == 0x11;
}

// One step through `pattern` (which starts with "**"): the bytes of it now
// matched. A mismatched '*' may still begin the pattern, or continue it
// after a first '*'.
std::size_t Follow(std::size_t matched, char byte, std::string_view pattern) {
  if (byte == pattern[matched]) return matched + 1;
  if (byte != '*') return 0;
  return matched == 2 ? 2 : 1;
}

}  // namespace

void TransferSpotter::End() {
  running_ = false;
  finishing_ = false;
  caller_ = {};
  door_ = {};
}

TransferSpotter::Change TransferSpotter::Step(Direction& direction, char byte) {
  direction.cancels = byte == kZdle ? direction.cancels + 1 : 0;
  if (!running_) {
    direction.matched = Follow(direction.matched, byte, kHexHeader);
    if (direction.matched < kHexHeader.size()) return Change::None;
    End();
    running_ = true;
    return Change::Started;
  }
  if (finishing_ && !MayClose(byte)) {
    End();
    return Change::EndedBefore;
  }
  bool ended = direction.cancels >= kCancelRun;
  if (finishing_ && byte == 'O' && direction.previous == 'O') ended = true;
  direction.matched = Follow(direction.matched, byte, kFinHeader);
  if (direction.matched == kFinHeader.size()) {
    finishing_ = true;
    direction.matched = 0;
  }
  if (!ended) return Change::None;
  End();
  return Change::EndedAfter;
}

std::size_t TransferSpotter::Advance(std::string_view bytes, Instant now, bool fromCaller) {
  if (!bytes.empty()) lastByte_ = now;
  Direction& direction = fromCaller ? caller_ : door_;
  // Inside a session's data only '*' (a ZFIN header may begin) and ZDLE (a
  // cancel may begin) can change anything: the bytes between them are
  // skipped, each search's answer kept until it is passed.
  std::size_t nextStar = 0;
  std::size_t nextZdle = 0;
  bool starKnown = false;
  bool zdleKnown = false;
  std::size_t at = 0;
  while (at < bytes.size()) {
    if (running_ && !finishing_ && direction.matched == 0) {
      if (!starKnown || nextStar < at) {
        nextStar = std::min(bytes.find('*', at), bytes.size());
        starKnown = true;
      }
      if (!zdleKnown || nextZdle < at) {
        nextZdle = std::min(bytes.find(kZdle, at), bytes.size());
        zdleKnown = true;
      }
      const std::size_t next = std::min(nextStar, nextZdle);
      if (next > at) {
        direction.cancels = 0;
        direction.previous = bytes[next - 1];
        at = next;
        if (at == bytes.size()) break;
      }
    }
    const Change change = Step(direction, bytes[at]);
    if (change == Change::EndedBefore) return at;
    if (change != Change::None) return at + 1;
    direction.previous = bytes[at];
    ++at;
  }
  return bytes.size();
}

void TransferSpotter::Expire(Instant now) {
  if (running_ && now >= SilenceEnds()) End();
}

}  // namespace taviron::telnet
