// Terminal adaptations. The code page table comes from the C library's
// iconv (its CP437 converter), built once.
#include "layers/telnet/terminal_bytes.h"

#include <iconv.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <unordered_map>

namespace taviron::telnet {

namespace {

// Translates between the door's code page 437 bytes and what the caller's terminal uses. A
// terminal type name yields a profile; ScreenBytes follows it to turn upper-half bytes into UTF-8
// and to add a cursor home after a clear, while KeyBytes takes typed characters back through the
// reverse of the same table. Both converters keep state between calls, so one object must see one
// stream, in order.
constexpr std::string_view kClear = "\x1b[2J";
constexpr std::string_view kHome = "\x1b[H";

std::string Lower(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return lower;
}

struct CodePage {
  std::array<std::string, 128> upperHalf;              // bytes 128..255 as UTF-8
  std::unordered_map<std::string, std::uint8_t> back;  // UTF-8 of a glyph to its byte
};

const CodePage& Table() {
  static const CodePage table = [] {
    CodePage built;
    iconv_t convert = ::iconv_open("UTF-8", "CP437");
    for (int byte = 128; byte < 256; ++byte) {
      std::string& glyph = built.upperHalf[static_cast<std::size_t>(byte - 128)];
      char in = static_cast<char>(byte);
      char out[8] = {};
      char* inAt = &in;
      char* outAt = out;
      std::size_t inLeft = 1;
      std::size_t outLeft = sizeof out;
      // Without a converter, or for a byte it rejects, the glyph is "?", so a lookup still yields
      // something printable.
      if (convert != reinterpret_cast<iconv_t>(-1) &&
          ::iconv(convert, &inAt, &inLeft, &outAt, &outLeft) != static_cast<std::size_t>(-1)) {
        glyph.assign(out, static_cast<std::size_t>(outAt - out));
      } else {
        glyph = "?";
      }
      // emplace keeps the first byte when glyphs repeat. A "?" entry does no harm, since only
      // multi-byte characters are looked up here.
      built.back.emplace(glyph, static_cast<std::uint8_t>(byte));
    }
    if (convert != reinterpret_cast<iconv_t>(-1)) ::iconv_close(convert);
    return built;
  }();
  return table;
}

// The length of a UTF-8 character from its first byte; 0 for a byte that
// cannot start one.
std::size_t Utf8Length(std::uint8_t first) {
  if (first >= 0xC2 && first <= 0xDF) return 2;
  if (first >= 0xE0 && first <= 0xEF) return 3;
  if (first >= 0xF0 && first <= 0xF4) return 4;
  return 0;
}

}  // namespace

bool IsAnsiBbsTerminal(std::string_view name) {
  const std::string lower = Lower(name);
  // These match as prefixes, so a name with a version after it still counts; the plain names below
  // must match whole.
  for (std::string_view family : {"syncterm", "netrunner", "magiterm"}) {
    if (lower.starts_with(family)) return true;
  }
  return lower == "ansi" || lower == "ansi-bbs" || lower == "pcansi";
}

TerminalProfile ProfileForTerminalType(std::string_view name) {
  TerminalProfile profile;
  // The empty name has to leave here, or it would be given the home after each clear.
  if (name.empty() || IsAnsiBbsTerminal(name)) return profile;
  profile.homeAfterClear = true;
  const std::string lower = Lower(name);
  if (lower.ends_with("utf-8") || lower.ends_with("utf8")) profile.charset = Charset::Utf8;
  return profile;
}

std::string_view Cp437AsUtf8(std::uint8_t byte) {
  // Needs byte >= 128, as a lower one would index outside the array. The view stays valid because
  // the table is static.
  return Table().upperHalf[static_cast<std::size_t>(byte - 128)];
}

void ScreenBytes::Convert(std::string_view fromDoor, std::string& toCaller) {
  for (const char byte : fromDoor) {
    const auto code = static_cast<std::uint8_t>(byte);
    if (profile_.charset == Charset::Utf8 && code >= 128) {
      toCaller += Cp437AsUtf8(code);
    } else {
      toCaller.push_back(byte);
    }
    if (!profile_.homeAfterClear) continue;
    if (byte == kClear[clearMatched_]) {
      if (++clearMatched_ == kClear.size()) {
        toCaller += kHome;
        clearMatched_ = 0;
      }
    } else {
      // ESC occurs only at the start of the pattern, so a mismatch falls back to 1 or 0: ESC ESC
      // "[2J" still matches.
      clearMatched_ = byte == kClear[0] ? 1 : 0;
    }
  }
}

void KeyBytes::Reset() {
  afterCr_ = false;
  partial_.clear();
}

void KeyBytes::Key(std::uint8_t byte, std::string& toDoor) {
  if (afterCr_ && (byte == '\n' || byte == '\0')) {
    // Only one byte is dropped per CR: CR LF LF gives CR LF.
    afterCr_ = false;
    return;
  }
  afterCr_ = byte == '\r';
  toDoor.push_back(static_cast<char>(byte == 127 ? 8 : byte));
}

void KeyBytes::Convert(std::string_view fromCaller, std::string& toDoor) {
  for (const char byte : fromCaller) {
    const auto code = static_cast<std::uint8_t>(byte);
    if (charset_ != Charset::Utf8 || (code < 128 && partial_.empty())) {
      Key(code, toDoor);
      continue;
    }
    if (partial_.empty() || (code & 0xC0) != 0x80) {
      // A new character begins (a broken one before it is dropped).
      partial_.clear();
      if (code < 128) {
        Key(code, toDoor);
        continue;
      }
      // Stray continuation bytes end here, so partial_ always starts with a valid lead byte.
      if (Utf8Length(code) == 0) continue;
      partial_.push_back(byte);
      continue;
    }
    partial_.push_back(byte);
    // For example, C3 waits for 2 bytes; A9 completes it, and the table gives 130.
    if (partial_.size() < Utf8Length(static_cast<std::uint8_t>(partial_[0]))) continue;
    const auto& back = Table().back;
    const auto found = back.find(partial_);
    partial_.clear();
    if (found != back.end()) Key(found->second, toDoor);
  }
}

}  // namespace taviron::telnet
