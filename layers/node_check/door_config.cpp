// Reading the values of TAVIRON.CFG and the form of its times of day.
#include "layers/node_check/door_config.h"

#include <utility>

namespace taviron::node_check {

namespace {

bool IsComment(const std::string& line) {
  return !line.empty() && line.front() == ';';
}

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

}  // namespace

std::optional<ConfigValues> ReadConfigValues(platform::TextReader& reader) {
  ConfigValues values;
  for (std::string& value : values) {
    std::optional<std::string> line;
    // Only comment lines are skipped. An empty line is a value of its own and takes up one of the
    // nine places.
    do {
      line = reader.ReadLine();
    } while (line && IsComment(*line));
    if (!line) return std::nullopt;
    value = std::move(*line);
  }
  return values;
}

int LineOfValue(platform::TextReader& reader, std::size_t value) {
  // Counting starts at 1 for the next line read, so the reader must stand at the beginning of the
  // file.
  int lineNumber = 0;
  std::size_t seen = 0;
  while (auto line = reader.ReadLine()) {
    ++lineNumber;
    if (IsComment(*line)) continue;
    // The comparison uses the count before this line is added, so value 0 is the first line that
    // is no comment.
    if (seen++ == value) return lineNumber;
  }
  return 0;
}

std::string WithoutTrailingBackslash(std::string value) {
  if (!value.empty() && value.back() == '\\') value.pop_back();
  return value;
}

bool IsTimeOfDay(std::string_view text) {
  // The length is tested first, which makes the fixed positions below valid.
  if (text.size() != 5 || text[2] != ':') return false;
  for (std::size_t at : {0, 1, 3, 4}) {
    if (!IsDigit(text[at])) return false;
  }
  const int hours = (text[0] - '0') * 10 + (text[1] - '0');
  const int minutes = (text[3] - '0') * 10 + (text[4] - '0');
  // "24:00" and "12:60" have the right form and fail only here.
  return hours < 24 && minutes < 60;
}

}  // namespace taviron::node_check
