// The download check's rules, time estimate and listing fields.
#include "door/transfer/transfer_rules.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "door/dual_console/number_format.h"

namespace taviron::transfer {
namespace {

std::string RightAligned(std::string text, std::size_t width) {
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

// Whole numbers from here on are written with a sign position: a space or "-".
std::string SignedDigits(long long value) {
  return (value < 0 ? "-" : " ") + std::to_string(value < 0 ? -value : value);
}

std::string TwoDigits(long long value) {
  std::string text = std::to_string(value);
  return text.size() == 1 ? "0" + text : text;
}

// The value of digits with a decimal point, read in the C locale whatever
// locale the console set up: the point is always the decimal point.
// (std::from_chars would do the same, but its floating-point reader brings
// in libm, which the door otherwise does without.)
double DecimalValue(std::string_view digits) {
  static const locale_t plain = ::newlocale(LC_ALL_MASK, "C", nullptr);
  const std::string text(digits);
  return plain != nullptr ? ::strtod_l(text.c_str(), nullptr, plain)
                          : std::strtod(text.c_str(), nullptr);
}

// Rounds to the nearest integer, a half going to the even neighbour: the
// default rounding mode, which the door never changes.
double RoundHalfEven(double value) {
  return std::rint(value);
}

}  // namespace

bool DailyLimitExceeded(const RuleInputs& in) {
  const float wanted = in.totalKB + in.caller.todayDownloadKB;
  return wanted > in.caller.dailyLimitKB;
}

bool KBRatioExceeded(const RuleInputs& in) {
  const float afterDownload = static_cast<float>(in.caller.downloadKB) + in.totalKB;
  const long long allowed = static_cast<long long>(in.factors.kbFactor) * in.caller.uploadKB;
  return afterDownload > static_cast<double>(allowed) && afterDownload > 70.0;
}

bool FileRatioExceeded(const RuleInputs& in) {
  const long long afterDownload = static_cast<long long>(in.caller.downloads) + in.entries;
  const long long allowed = static_cast<long long>(in.factors.fileFactor) * in.caller.uploads;
  return afterDownload > allowed && afterDownload > 3;
}

Refusal FirstSizeRefusal(const RuleInputs& in) {
  if (DailyLimitExceeded(in)) return Refusal::DailyLimit;
  if (KBRatioExceeded(in)) return Refusal::KBRatio;
  if (FileRatioExceeded(in)) return Refusal::FileRatio;
  return Refusal::None;
}

double NumericValue(std::string_view text) {
  std::size_t start = 0;
  while (start < text.size() && text[start] == ' ') ++start;
  std::size_t end = start;
  bool negative = false;
  if (end < text.size() && (text[end] == '-' || text[end] == '+')) {
    negative = text[end] == '-';
    ++end;
  }
  const std::size_t numberStart = end;
  bool digits = false;
  bool point = false;
  for (; end < text.size(); ++end) {
    const char c = text[end];
    if (c >= '0' && c <= '9') {
      digits = true;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!digits) return 0.0;
  // Whole numbers of up to 15 digits, as the log's fields are, are exact in a
  // double: summed digit by digit they need no conversion routine.
  if (!point && end - numberStart <= 15) {
    std::int64_t whole = 0;
    for (std::size_t i = numberStart; i < end; ++i) whole = whole * 10 + (text[i] - '0');
    return negative ? -static_cast<double>(whole) : static_cast<double>(whole);
  }
  const double value = DecimalValue(text.substr(numberStart, end - numberStart));
  return negative ? -value : value;
}

double LineSpeed(std::string_view lineSettings) {
  return NumericValue(lineSettings.substr(0, 5));
}

float SecondsPerKB(double lineSpeed) {
  // Each class is rated at the speed of its slowest line, about ten bits on the
  // wire per byte plus a little protocol overhead: 4800 bps gives 2 and 14400
  // bps 0.7. The class above 9600 therefore takes 9600 bps: 960 bytes a second
  // is 1.04 seconds per 1000 bytes, and with the same few percent of overhead
  // as the neighbouring classes that is 1.1.
  if (lineSpeed > 38400) return 0.3f;
  if (lineSpeed > 19200) return 0.5f;
  if (lineSpeed > 14400) return 0.7f;
  if (lineSpeed > 9600) return 1.1f;
  if (lineSpeed > 4800) return 2.0f;
  if (lineSpeed > 2400) return 3.0f;
  if (lineSpeed > 1200) return 4.4f;
  if (lineSpeed > 300) return 8.8f;
  if (lineSpeed > 0) return 17.6f;
  return 0.0f;
}

TransferEstimate EstimateTransfer(float totalKB, float secondsPerKB) {
  TransferEstimate estimate;
  estimate.seconds = totalKB * secondsPerKB;
  const double e = estimate.seconds;
  const double hours = std::floor(e / 3600.0);
  const double minutes = std::floor(e / 60.0 - 60.0 * hours);
  estimate.hours = static_cast<long long>(hours);
  estimate.minutes = static_cast<long long>(minutes);
  estimate.secondsPart =
      static_cast<long long>(RoundHalfEven(e - (3600.0 * hours + 60.0 * minutes)));
  return estimate;
}

std::string EstimateText(const TransferEstimate& estimate) {
  return TwoDigits(estimate.hours) + ":" + TwoDigits(estimate.minutes) + ":" +
         TwoDigits(estimate.secondsPart);
}

bool ExceedsTimeLeft(const TransferEstimate& estimate, int minutesLeft) {
  return static_cast<double>(estimate.seconds) / 60.0 > minutesLeft;
}

float AddFileSize(float totalKB, long long bytes) {
  return static_cast<float>(static_cast<double>(totalKB) + static_cast<double>(bytes) / 1000.0);
}

std::string NameField(std::string_view name) {
  return FixedField(name, 15);
}

std::string SizeField(long long bytes) {
  return RightAligned(SignedDigits(bytes), 13);
}

std::string CountField(int matchedFiles) {
  return RightAligned(SignedDigits(matchedFiles), 14) + " ";
}

std::string TotalField(float totalKB) {
  return RightAligned(" " + dual_console::SingleText(totalKB), 13);
}

std::string FixedField(std::string_view text, std::size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

}  // namespace taviron::transfer
