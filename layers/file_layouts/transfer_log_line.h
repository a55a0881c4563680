// The transfer log: one text line per file the transfer program moved, which
// the door tallies after a run. Columns count from 1: two spaces, a
// 9-character field (the date), the direction letter in column 12, the byte
// count right-aligned in columns 13 to 21, a space, the transfer time as
// hh:mm:ss in columns 23 to 30, a space, then the file name; DOS line ending.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace taviron::bbs_files::transfer_log {

// A line of the log begins with two spaces; any other line is a comment.
inline constexpr std::string_view kLinePrefix = "  ";
inline constexpr std::size_t kDirectionColumn = 12;
// 'S' a file sent to the caller, 'R' one received from the caller; lower case
// letters report the time of a file that did not arrive.
inline constexpr char kSent = 'S';
inline constexpr char kReceived = 'R';
inline constexpr char kSentPart = 's';
inline constexpr char kReceivedPart = 'r';
inline constexpr std::size_t kBytesFirstColumn = 13;
inline constexpr std::size_t kBytesLastColumn = 21;
inline constexpr std::size_t kHoursColumn = 23;  // two digits each, ':' between
inline constexpr std::size_t kMinutesColumn = 26;
inline constexpr std::size_t kSecondsColumn = 29;
inline constexpr std::size_t kTimeLastColumn = 30;
// The largest values the fields hold.
inline constexpr std::uint64_t kMaxBytes = 999999999;
inline constexpr long kMaxSeconds = 99 * 3600 + 59 * 60 + 59;

// The date as the log's 9-character field, for example "22-Dec-25".
inline std::string LogDate(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[16];
  std::strftime(text, sizeof text, "%d-%b-%y", &local);
  return text;
}

// `direction` is kSent or kReceived.
inline std::string LogLine(std::string_view date, char direction, std::uint64_t bytes, long seconds,
                           std::string_view name) {
  // Fields wider than their columns would shift the ones after them.
  if (bytes > kMaxBytes) bytes = kMaxBytes;
  if (seconds < 0) seconds = 0;
  if (seconds > kMaxSeconds) seconds = kMaxSeconds;
  char text[64];
  std::snprintf(text, sizeof text, "  %-9.9s%c%9llu %02ld:%02ld:%02ld ", std::string(date).c_str(),
                direction, static_cast<unsigned long long>(bytes), seconds / 3600,
                seconds / 60 % 60, seconds % 60);
  // A name is the caller's to choose (uploads): a line break in it must not
  // start a line of its own that the door would count.
  std::string line = text;
  for (char c : name) {
    const auto byte = static_cast<unsigned char>(c);
    line += byte < 0x20 || byte == 0x7F ? '_' : c;
  }
  return line + "\r\n";
}

}  // namespace taviron::bbs_files::transfer_log
