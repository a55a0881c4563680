// The pieces every drop-file reader shares: lines split on LF (a CR before
// it dropped), numbers that must be whole and in range, texts that must hold
// no control bytes. Each failure names the line for the sysop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layers/platform/trim.h"

namespace taviron::door_files {

// Limits that tell a drop file from a runaway or hostile one.
constexpr std::size_t kMaxDropFileBytes = 16 * 1024;
constexpr std::size_t kMaxLineBytes = 255;

// Splits `text` into lines; a last line without a line end counts, an empty
// text after the last line end does not. Nothing when the text is too long,
// holds a line over kMaxLineBytes or a NUL byte (`error` says which).
std::optional<std::vector<std::string_view>> SplitLines(std::string_view text, std::string& error);

// The blanks a drop file may hold around its values.
inline constexpr std::string_view kBlanks = " \t";

bool EqualsIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

// A decimal number of at most `max`, blanks around it allowed.
std::optional<std::uint64_t> Number(std::string_view text, std::uint64_t max);

// The line-numbered readers' common checks: each sets `error` and returns
// nothing on failure. Line numbers count from 1.
class LineChecks {
 public:
  LineChecks(const std::vector<std::string_view>& lines, std::string fileLabel)
      : lines_(lines), label_(std::move(fileLabel)) {}
  std::string_view Line(std::size_t number) const { return lines_[number - 1]; }
  // A number in 0..max.
  std::optional<std::uint64_t> NumberAt(std::size_t number, std::uint64_t max, const char* what);
  // A text without control bytes, blanks around it trimmed.
  std::optional<std::string> TextAt(std::size_t number, const char* what);
  const std::string& Error() const { return error_; }
  bool Failed() const { return !error_.empty(); }
  void Fail(std::size_t number, const std::string& why);

 private:
  const std::vector<std::string_view>& lines_;
  std::string label_;
  std::string error_;
};

// True when a text holds a control byte (below 32, or 127).
bool HasControlBytes(std::string_view text);

// Clamps a host's counter into the door's 16-bit field.
inline std::uint16_t Clamp16(std::uint64_t value) {
  return static_cast<std::uint16_t>(value > 65535 ? 65535 : value);
}

}  // namespace taviron::door_files
