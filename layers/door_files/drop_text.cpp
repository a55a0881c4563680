// Line splitting, numbers and texts of the hosts' drop files.
#include "layers/door_files/drop_text.h"

namespace taviron::door_files {

namespace {

// Changes only a to z, whatever the locale; code page letters above 127 must match exactly.
char Upper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

}  // namespace

std::optional<std::vector<std::string_view>> SplitLines(std::string_view text, std::string& error) {
  if (text.size() > kMaxDropFileBytes) {
    error = "is longer than " + std::to_string(kMaxDropFileBytes) + " bytes";
    return std::nullopt;
  }
  if (text.find('\0') != std::string_view::npos) {
    error = "holds a NUL byte";
    return std::nullopt;
  }
  // The views point into `text`, so its bytes must outlive the returned lines.
  std::vector<std::string_view> lines;
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    const bool ended = end != std::string_view::npos;
    if (!ended) end = text.size();
    std::string_view line = text.substr(at, end - at);
    // The CR goes before the length is checked, so 255 characters plus CR LF still pass.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.size() > kMaxLineBytes) {
      error = "line " + std::to_string(lines.size() + 1) + " is longer than " +
              std::to_string(kMaxLineBytes) + " bytes";
      return std::nullopt;
    }
    lines.push_back(line);
    // After "a\n" this equals the text's size and the loop ends, so no empty line is added.
    at = ended ? end + 1 : end;
  }
  return lines;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != Upper(b[i])) return false;
  }
  return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsIgnoringCase(text.substr(0, prefix.size()), prefix);
}

std::optional<std::uint64_t> Number(std::string_view text, std::uint64_t max) {
  text = platform::Trim(text, kBlanks);
  // Nineteen digits at most stay below 2^64, so `value` cannot wrap before it is compared with
  // `max`. Leading zeros count towards the 19.
  if (text.empty() || text.size() > 19) return std::nullopt;
  std::uint64_t value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
  }
  if (value > max) return std::nullopt;
  return value;
}

bool HasControlBytes(std::string_view text) {
  for (const char c : text) {
    // Plain char may be signed; without the cast, bytes above 127 would be negative and pass for
    // control bytes.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) return true;
  }
  return false;
}

void LineChecks::Fail(std::size_t number, const std::string& why) {
  // Keeps the first failure only, so a reader can run several checks in a row and still report the
  // earliest.
  if (error_.empty()) error_ = label_ + " line " + std::to_string(number) + ": " + why;
}

std::optional<std::uint64_t> LineChecks::NumberAt(std::size_t number, std::uint64_t max,
                                                  const char* what) {
  // Line checks no bounds: `number` must lie between 1 and the count of lines.
  const auto value = Number(Line(number), max);
  if (!value) {
    Fail(number, std::string(what) + " is not a whole number from 0 to " + std::to_string(max));
  }
  return value;
}

std::optional<std::string> LineChecks::TextAt(std::size_t number, const char* what) {
  // Trimming comes first, so a tab at either end is accepted while one inside the text fails as a
  // control byte.
  const std::string_view text = platform::Trim(Line(number), kBlanks);
  if (HasControlBytes(text)) {
    Fail(number, std::string(what) + " holds a control byte");
    return std::nullopt;
  }
  return std::string(text);
}

}  // namespace taviron::door_files
