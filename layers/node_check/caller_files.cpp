// The rules of the caller record and the drop file.
#include "layers/node_check/caller_files.h"

#include <algorithm>
#include <cmath>

#include "layers/file_layouts/layouts.h"
#include "layers/platform/trim.h"

namespace taviron::node_check {

namespace {

using bbs_files::exitinfo::kCityField;
using bbs_files::exitinfo::kCityOffset;
using bbs_files::exitinfo::kLeastRecordSize;
using bbs_files::exitinfo::kNameField;
using bbs_files::exitinfo::kNameOffset;

constexpr std::size_t kBaudSuffixLength = 5;  // " BAUD" after the speed

// A length byte above its field, when the record reaches it.
std::optional<std::string> TextFault(std::span<const std::uint8_t> record, std::size_t at,
                                     std::size_t field) {
  // The size test comes first so that `record[at]` is read only when it exists. A record that ends
  // before its length byte gives no fault here and is left to the size check in CallerRecordFault.
  if (record.size() <= at || record[at] <= field) return std::nullopt;
  return "the text at byte " + std::to_string(at) + " is " + std::to_string(record[at]) +
         " characters long, its field " + std::to_string(field);
}

}  // namespace

std::optional<std::string> CallerRecordFault(std::span<const std::uint8_t> record) {
  // The name comes before the city, and both before the last field a short
  // record lacks.
  if (auto fault = TextFault(record, kNameOffset, kNameField)) return fault;
  if (auto fault = TextFault(record, kCityOffset, kCityField)) return fault;
  if (record.size() < kLeastRecordSize) {
    return std::to_string(record.size()) + " bytes, a caller record holds " +
           std::to_string(kLeastRecordSize) + " or more";
  }
  return std::nullopt;
}

std::string DropFileName(std::string_view nodeNumber) {
  // Only the start is trimmed, so a node number of " 1" gives DORINFO1.DEF.
  return "DORINFO" + std::string(platform::TrimStart(nodeNumber)) + ".DEF";
}

std::vector<std::string> SplitSpeedLine(std::string_view line) {
  std::vector<std::string> values;
  std::size_t at = 0;
  // Four values come back however short the line is: once it is used up, `at` stays at its end and
  // each further value is empty. LineSettings indexes 0 to 3 and relies on this.
  while (values.size() < 4) {
    while (at < line.size() && line[at] == ' ') ++at;
    // Without a further comma `find` gives npos, which `min` turns into the end of the line.
    // Blanks after a value stay part of it.
    const std::size_t comma = std::min(line.find(',', at), line.size());
    values.emplace_back(line.substr(at, comma - at));
    at = comma < line.size() ? comma + 1 : line.size();
  }
  return values;
}

std::optional<std::int16_t> DropFileWholeNumber(std::string_view text) {
  std::size_t at = text.find_first_not_of(' ');
  // A blank text counts as 0, not as a failure, and so does one without digits such as "abc",
  // since the loop stops at its first character.
  if (at == std::string_view::npos) return std::int16_t{0};
  bool negative = false;
  if (text[at] == '-' || text[at] == '+') negative = text[at++] == '-';
  double value = 0;
  bool inFraction = false;
  double scale = 1;
  for (; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '.' && !inFraction) {
      inFraction = true;
    } else if (c >= '0' && c <= '9') {
      if (inFraction) {
        // For "12.5" the scale falls to 0.1 and the value becomes 12.5, which rounds to 12; "13.5"
        // rounds to 14.
        scale /= 10;
        value += (c - '0') * scale;
      } else {
        value = value * 10 + (c - '0');
      }
      // Already far outside the result's range, so a long run of digits ends here instead of
      // growing on.
      if (value > 1e6) return std::nullopt;
    } else {
      // The first other character, or a second point, ends the number and the rest is ignored: "45
      // min" gives 45.
      break;
    }
  }
  // To the nearest, halves to even: the default rounding mode.
  const double rounded = std::rint(negative ? -value : value);
  // Tested after rounding and before the cast, which is undefined for a value the type cannot
  // hold. 32767.5 rounds to 32768 and is refused, while -32768.5 rounds to -32768 and passes.
  if (rounded < -32768 || rounded > 32767) return std::nullopt;
  return static_cast<std::int16_t>(rounded);
}

std::optional<std::string> LineSettings(std::string_view speedLine) {
  const std::vector<std::string> values = SplitSpeedLine(speedLine);
  const std::string& speedText = values[0];
  // A shorter text would make the subtraction below wrap around. From "19200 BAUD,N,8,1" the first
  // value has 10 characters, 5 remain, and the result is "19200,N,8,1".
  if (speedText.size() < kBaudSuffixLength) return std::nullopt;
  return speedText.substr(0, speedText.size() - kBaudSuffixLength) + "," + values[1] + "," +
         values[2] + "," + values[3];
}

std::optional<std::string> DropFileFault(const std::vector<std::string>& lines) {
  if (lines.size() < kDropFileLines) {
    return std::to_string(lines.size()) + " lines, a drop file holds 12 or more";
  }
  if (!DropFileWholeNumber(lines[11])) {
    return "line 12, the minutes, \"" + lines[11] + "\" is no number from -32768 to 32767";
  }
  if (!LineSettings(lines[4])) {
    return "line 5, the speed, \"" + lines[4] + "\" is no speed followed by \" BAUD\"";
  }
  return std::nullopt;
}

}  // namespace taviron::node_check
