// Reading the sysop's field values and showing a caller record as text.
#include "programs/taviron-record/record_fields.h"

#include "layers/door_files/door_files.h"
#include "layers/platform/linux/terminal/cp437.h"

namespace taviron::record {

namespace {

using platform::linux_host::Cp437ToUtf8;
using platform::linux_host::UnicodeToCp437;

// The next code point of UTF-8 text, or nothing for a malformed sequence
// (overlong forms and surrogates included).
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at) {
  const auto lead = static_cast<unsigned char>(text[at]);
  const std::size_t length = lead < 0x80                   ? 1
                             : lead >= 0xC2 && lead < 0xE0 ? 2
                             : lead >= 0xE0 && lead < 0xF0 ? 3
                             : lead >= 0xF0 && lead < 0xF5 ? 4
                                                           : 0;
  if (length == 0 || text.size() - at < length) return std::nullopt;
  char32_t code = length == 1 ? lead : lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const auto next = static_cast<unsigned char>(text[at + i]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    code = (code << 6) | (next & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (code < kSmallest[length] || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
    return std::nullopt;
  at += length;
  return code;
}

std::string ShownText(const std::vector<std::uint8_t>& record, std::size_t at) {
  std::string text;
  for (std::size_t i = 0; i < record[at]; ++i) text += Cp437ToUtf8(record[at + 1 + i]);
  return text;
}

}  // namespace

std::optional<std::string> FieldText(std::string_view text, std::size_t field,
                                     std::string_view what, std::string& error) {
  std::string bytes;
  for (std::size_t at = 0; at < text.size();) {
    const auto code = NextCodePoint(text, at);
    if (!code) {
      error = std::string(what) + " is not valid UTF-8";
      return std::nullopt;
    }
    const auto byte = UnicodeToCp437(*code);
    if (!byte) {
      error = std::string(what) + " holds a character the PC cannot show";
      return std::nullopt;
    }
    // Bytes below 32 and 127 would end the door's line or move its cursor;
    // the PC shows some as glyphs (the section sign is 21), so the byte is
    // what is checked, not the character.
    if (*byte < 32 || *byte == 127) {
      error = std::string(what) + " holds a character that is a control byte on the PC";
      return std::nullopt;
    }
    bytes += static_cast<char>(*byte);
  }
  if (bytes.size() > field) {
    error = std::string(what) + " has " + std::to_string(bytes.size()) +
            " characters; the record holds " + std::to_string(field);
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::array<std::uint8_t, 4>> FlagSets(std::string_view text, std::string& error) {
  std::array<std::uint8_t, 4> flags{};
  if (text == "-") return flags;
  std::size_t at = 0;
  while (true) {
    const std::size_t comma = text.find(',', at);
    const std::string_view flag = text.substr(at, comma - at);
    const char set = flag.size() == 2 ? static_cast<char>(flag[0] & ~0x20) : '\0';
    if (set < 'A' || set > 'D' || flag[1] < '1' || flag[1] > '8') {
      error = "the flag \"" + std::string(flag) +
              "\" is not one of A1 to D8 (sets A to D, flags 1 to 8)";
      return std::nullopt;
    }
    const auto bit = static_cast<std::uint8_t>(1U << (flag[1] - '1'));
    std::uint8_t& byte = flags[static_cast<std::size_t>(set - 'A')];
    if (byte & bit) {
      error = "the flag " + std::string(flag) + " is given twice";
      return std::nullopt;
    }
    byte |= bit;
    if (comma == std::string_view::npos) return flags;
    at = comma + 1;
  }
}

std::string FlagSetsText(const std::array<std::uint8_t, 4>& flags) {
  std::string text;
  for (std::size_t set = 0; set < flags.size(); ++set)
    for (int flag = 0; flag < 8; ++flag)
      if (flags[set] & (1U << flag)) {
        if (!text.empty()) text += ',';
        text += static_cast<char>('A' + set);
        text += static_cast<char>('1' + flag);
      }
  return text.empty() ? "-" : text;
}

std::optional<std::string> ShowRecord(const std::vector<std::uint8_t>& record, std::string& error) {
  door_files::HostCall call;
  if (!door_files::DecodeHostRecord(record, call, error)) return std::nullopt;
  const auto line = [](const char* name, const std::string& value) {
    return std::string(name) + ": " + value + "\n";
  };
  const auto number = [&](const char* name, unsigned value) {
    return line(name, std::to_string(value));
  };
  return line("name", ShownText(record, door_files::kNameOffset)) +
         line("city", ShownText(record, door_files::kCityOffset)) +
         number("level", call.securityLevel) + line("flags", FlagSetsText(call.flags)) +
         line("ansi", call.ansi ? "yes" : "no") + number("uploads", call.counters.uploads) +
         number("downloads", call.counters.downloads) +
         number("upload-kb", call.counters.uploadKB) +
         number("download-kb", call.counters.downloadKB) + number("today-kb", call.todayKB) +
         number("daily-limit", call.dailyLimitKB) + line("chat", call.wantsChat ? "yes" : "no");
}

}  // namespace taviron::record
