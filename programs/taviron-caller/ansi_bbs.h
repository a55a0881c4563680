// A BBS caller's terminal follows ANSI.SYS where a VT100 differs: ESC [2J
// clears the screen and also puts the cursor home. The door relies on it
// (screens that clear and then print without positioning), so a caller's
// screen built on a VT100-style emulator needs this translation.
#pragma once

#include <string>
#include <string_view>

namespace taviron::caller {

class AnsiBbsTranslation {
 public:
  // `bytes` for a VT100-style terminal. A sequence cut at the end of `bytes`
  // is kept back until the next call completes it.
  std::string Translate(std::string_view bytes) {
    std::string text = carry_;
    text += bytes;
    carry_.clear();
    std::string out;
    std::size_t at = 0;
    while (true) {
      const std::size_t found = text.find(kClear, at);
      if (found == std::string::npos) break;
      out.append(text, at, found + kClear.size() - at);
      out += kHome;
      at = found + kClear.size();
    }
    // Keep back the longest end of the text that could begin the sequence.
    std::size_t keep = 0;
    for (std::size_t k = kClear.size() - 1; k > 0; --k) {
      if (text.size() - at >= k &&
          std::string_view(text).substr(text.size() - k) == kClear.substr(0, k)) {
        keep = k;
        break;
      }
    }
    out.append(text, at, text.size() - at - keep);
    carry_ = text.substr(text.size() - keep);
    return out;
  }

 private:
  static constexpr std::string_view kClear = "\x1b[2J";
  static constexpr std::string_view kHome = "\x1b[H";
  std::string carry_;
};

}  // namespace taviron::caller
