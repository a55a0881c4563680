// The printed forms of integers and of single-precision values.
#include "door/dual_console/number_format.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace taviron::dual_console {
namespace {

constexpr int kSignificantDigits = 7;
// Values from 10^7 on, and below 10^-3, are written with an exponent.
constexpr int kLargestFixedExponent = kSignificantDigits - 1;
constexpr int kSmallestFixedExponent = -3;

std::string ExponentText(int exponent) {
  std::string digits = std::to_string(std::abs(exponent));
  if (digits.size() < 2) digits.insert(0, "0");
  return std::string("E") + (exponent < 0 ? '-' : '+') + digits;
}

}  // namespace

std::string TrimmedNumber(long value) {
  return std::to_string(value);
}

std::string PlainNumber(long value) {
  return (value < 0 ? "" : " ") + std::to_string(value) + " ";
}

std::string SingleText(float value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Inf" : "Inf";
  if (value == 0) return "0";

  // "%.*e" rounds the exact binary value to seven significant digits and
  // reports the exponent after rounding (a carry into a new digit moves it).
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.*e", kSignificantDigits - 1,
                static_cast<double>(std::fabs(value)));
  std::string digits;
  const char* cursor = buffer;
  for (; *cursor != 'e'; ++cursor) {
    if (*cursor != '.') digits += *cursor;
  }
  const int exponent = std::atoi(cursor + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string text = value < 0 ? "-" : "";
  if (exponent > kLargestFixedExponent || exponent < kSmallestFixedExponent) {
    text += digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    return text + ExponentText(exponent);
  }
  if (exponent < 0) {
    return text + "." + std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  }
  const auto wholeDigits = static_cast<std::size_t>(exponent) + 1;
  if (digits.size() <= wholeDigits)
    return text + digits + std::string(wholeDigits - digits.size(), '0');
  return text + digits.substr(0, wholeDigits) + "." + digits.substr(wholeDigits);
}

}  // namespace taviron::dual_console
