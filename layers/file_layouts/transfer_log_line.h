// The transfer log line that the door reads after a run: two spaces, a
// 9-character field (here the date), the direction letter in column 12, the
// byte count in columns 13 to 21, the transfer time as hh:mm:ss in columns
// 23 to 30, then the file name; DOS line ending.
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

namespace taviron::tools {

// The date as the log's 9-character field, for example "22-Dec-25".
inline std::string LogDate(std::time_t when) {
  std::tm local{};
  localtime_r(&when, &local);
  char text[16];
  std::strftime(text, sizeof text, "%d-%b-%y", &local);
  return text;
}

// `direction` is 'S' for a file sent to the caller, 'R' for one received.
inline std::string LogLine(std::string_view date, char direction, std::uint64_t bytes, long seconds,
                           std::string_view name) {
  // Fields wider than their columns would shift the ones after them.
  if (bytes > 999999999) bytes = 999999999;
  if (seconds < 0) seconds = 0;
  if (seconds > 99 * 3600 + 59 * 60 + 59) seconds = 99 * 3600 + 59 * 60 + 59;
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

}  // namespace taviron::tools
