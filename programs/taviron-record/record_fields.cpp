// Reading the sysop's field values and showing a caller record as text.
#include "programs/taviron-record/record_fields.h"

#include "layers/door_files/door_files.h"
#include "layers/platform/linux/terminal/cp437.h"
#include "layers/sysop_text/flag_list.h"
#include "layers/sysop_text/utf8.h"

namespace taviron::record {

namespace {

using platform::linux_host::Cp437ToUtf8;
using platform::linux_host::UnicodeToCp437;
using sysop_text::NextCodePoint;

// Turns the sysop's UTF-8 into code page 437 bytes for a record, and a caller record back into
// readable UTF-8 lines. FieldText converts one character at a time and stops at the first problem,
// while ShowRecord decodes the whole record before it formats any line. Name and city are taken
// from the raw record by ShownText: the byte at the offset is the length, so 3, A, n, n gives
// "Ann". ShownText checks no bounds itself and must be called only after DecodeHostRecord has
// accepted the record.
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
    // NextCodePoint moves `at` past the character it read, which is why the loop has no step of
    // its own.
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
  // The length is measured after conversion, in record bytes: "José" is five bytes of UTF-8 but
  // takes four here. A text that is too long is refused, not cut.
  if (bytes.size() > field) {
    error = std::string(what) + " has " + std::to_string(bytes.size()) +
            " characters; the record holds " + std::to_string(field);
    return std::nullopt;
  }
  return bytes;
}

std::optional<std::string> ShowRecord(const std::vector<std::uint8_t>& record, std::string& error) {
  door_files::HostCall call;
  // This must come before the lines below, which use both the decoded call and fixed offsets into
  // the record.
  if (!door_files::DecodeHostRecord(record, call, error)) return std::nullopt;
  const auto line = [](const char* name, const std::string& value) {
    return std::string(name) + ": " + value + "\n";
  };
  const auto number = [&](const char* name, unsigned value) {
    return line(name, std::to_string(value));
  };
  return line("name", ShownText(record, door_files::kNameOffset)) +
         line("city", ShownText(record, door_files::kCityOffset)) +
         number("level", call.securityLevel) + line("flags", sysop_text::FlagListText(call.flags)) +
         line("ansi", call.ansi ? "yes" : "no") + number("uploads", call.counters.uploads) +
         number("downloads", call.counters.downloads) +
         number("upload-kb", call.counters.uploadKB) +
         number("download-kb", call.counters.downloadKB) + number("today-kb", call.todayKB) +
         number("daily-limit", call.dailyLimitKB) + line("chat", call.wantsChat ? "yes" : "no");
}

}  // namespace taviron::record
