// The cursor-position answer, followed one byte at a time.
#include "layers/telnet/cursor_report.h"

#include <algorithm>

namespace taviron::telnet {

namespace {

// Longer than any real answer ("\x1b[999;999R" is 10 bytes).
constexpr std::size_t kLongestAnswer = 16;

bool IsDigit(char byte) {
  return byte >= '0' && byte <= '9';
}

// Whether `held` followed by `byte` may still become an answer.
bool Continues(const std::string& held, char byte) {
  if (held.empty()) return byte == '\x1b';
  if (held.size() == 1) return byte == '[';
  if (held.size() >= kLongestAnswer) return false;
  const bool hasSemicolon = held.find(';') != std::string::npos;
  if (IsDigit(byte)) return true;
  if (byte == ';') return !hasSemicolon && IsDigit(held.back());
  if (byte == 'R') return hasSemicolon && IsDigit(held.back());
  return false;
}

}  // namespace

bool CursorReportReader::Read(std::string_view fromCaller, std::string& keys) {
  for (std::size_t at = 0; at < fromCaller.size(); ++at) {
    const char byte = fromCaller[at];
    if (column_) {
      keys.append(fromCaller.substr(at));
      return true;
    }
    if (!Continues(held_, byte)) {
      keys += held_;
      held_.clear();
      // The byte that broke a false start may begin the answer itself.
      if (byte == '\x1b') {
        held_.push_back(byte);
      } else {
        keys.push_back(byte);
      }
      continue;
    }
    if (byte != 'R') {
      held_.push_back(byte);
      continue;
    }
    const std::size_t semicolon = held_.find(';');
    int column = 0;
    for (std::size_t i = semicolon + 1; i < held_.size(); ++i) {
      column = std::min(column * 10 + (held_[i] - '0'), 100000);
    }
    column_ = column;
    held_.clear();
  }
  return column_.has_value();
}

void CursorReportReader::GiveUp(std::string& keys) {
  keys += held_;
  held_.clear();
}

}  // namespace taviron::telnet
