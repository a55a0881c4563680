// The printed forms of numbers.
#pragma once

#include <string>

namespace taviron::dual_console {

// Sign position (space or "-"), the digits and one trailing space: " 42 ".
std::string PlainNumber(long value);
// The digits alone, with "-" for a negative value: "42".
std::string TrimmedNumber(long value);
// A single-precision value with at most seven significant digits, no leading
// space, no trailing zeros, no "0" before the point of a value below 1, and the
// exponent form from 10,000,000 on and below .001: "300", ".001", "2.5",
// "1.234568E+07", "1E-04".
std::string SingleText(float value);

}  // namespace taviron::dual_console
