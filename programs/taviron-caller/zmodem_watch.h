// Spotting the start of a ZMODEM session in what a BBS sends to a caller's
// terminal: the hex header of a sender (ZRQINIT) or of a receiver (ZRINIT).
// What comes before the header is for the screen; a header cut at the end of
// one read is held back until the next read completes it or shows it is none.
#pragma once

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

namespace taviron::caller {

// Ten CAN bytes abort a ZMODEM session; the backspaces clear them from a screen.
inline constexpr std::string_view kZmodemCancel =
    "\x18\x18\x18\x18\x18\x18\x18\x18\x18\x18\b\b\b\b\b\b\b\b\b\b";

enum class ZmodemHeader { None, SenderStart, ReceiverReady };

class ZmodemWatch {
 public:
  struct Seen {
    std::string shown;  // the bytes for the screen
    ZmodemHeader header = ZmodemHeader::None;
  };

  // Takes the next bytes from the line. The rest of a header and whatever
  // follows it are dropped: the program started for it opens its own side of
  // the session, and the BBS's program answers that.
  Seen Take(std::string_view bytes) {
    held_ += bytes;
    const std::size_t sender = held_.find(kSenderStart);
    const std::size_t receiver = held_.find(kReceiverReady);
    const std::size_t header = std::min(sender, receiver);
    Seen seen;
    if (header == std::string::npos) {
      // All but what could still become the start of a header.
      const std::size_t keep = HeaderPrefixAtEnd();
      seen.shown = held_.substr(0, held_.size() - keep);
      held_.erase(0, held_.size() - keep);
      return seen;
    }
    seen.shown = held_.substr(0, header);
    seen.header = header == sender ? ZmodemHeader::SenderStart : ZmodemHeader::ReceiverReady;
    held_.clear();
    return seen;
  }

  // True while the last bytes taken could still begin a header.
  bool Holding() const { return !held_.empty(); }

  // What is held, for the screen: when nothing more has come for a moment,
  // those bytes were no header (a "*" the BBS echoed, say).
  std::string Release() { return std::exchange(held_, std::string()); }

 private:
  static constexpr std::string_view kSenderStart =
      "**\x18"
      "B00";
  static constexpr std::string_view kReceiverReady =
      "**\x18"
      "B01";

  // How many bytes at the end of what is held could begin a header (both
  // headers share all but their last byte).
  std::size_t HeaderPrefixAtEnd() const {
    const std::string_view bytes = held_;
    for (std::size_t keep = std::min(bytes.size(), kSenderStart.size() - 1); keep > 0; --keep) {
      if (bytes.substr(bytes.size() - keep) == kSenderStart.substr(0, keep)) return keep;
    }
    return 0;
  }

  std::string held_;
};

}  // namespace taviron::caller
