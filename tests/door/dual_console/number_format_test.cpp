// The printed forms of integers and single-precision values.
#include "door/dual_console/number_format.h"

#include <gtest/gtest.h>

#include <string>

namespace taviron::dual_console {
namespace {

TEST(NumberFormat, PlainAndTrimmedForms) {
  struct Case {
    long value;
    std::string plain, trimmed;
  } const cases[] = {
      {42, " 42 ", "42"},
      {0, " 0 ", "0"},
      {-7, "-7 ", "-7"},
      {65535, " 65535 ", "65535"},
      {-32768, "-32768 ", "-32768"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlainNumber(c.value), c.plain) << c.value;
    EXPECT_EQ(TrimmedNumber(c.value), c.trimmed) << c.value;
  }
}

TEST(NumberFormat, SingleTextForms) {
  struct Case {
    float value;
    const char* text;
  } const cases[] = {
      {300.0f, "300"},
      {0.0f, "0"},
      {-0.0f, "0"},
      {2.5f, "2.5"},
      {0.001f, ".001"},  // no 0 before the point
      {0.5f, ".5"},
      {-0.25f, "-.25"},
      {-42.0f, "-42"},
      {17.6f, "17.6"},  // the single nearest 17.6, not 17.60000038
      {12.345f, "12.345"},
      {1234.567f, "1234.567"},   // seven digits kept
      {1234.5678f, "1234.568"},  // the eighth rounds
      {0.1234567f, ".1234567"},
      {1000000.0f, "1000000"},
      {9999999.0f, "9999999"},  // the largest plain integer
      {10000000.0f, "1E+07"},   // the exponent form from 10,000,000 on
      {12345678.0f, "1.234568E+07"},
      {123456789.0f, "1.234568E+08"},
      {25000000.0f, "2.5E+07"},
      {-12345678.0f, "-1.234568E+07"},
      {1.9999995f, "2"},  // the rounding carries, the zeros go
      {1234567.5f, "1234568"},
      {0.0001f, "1E-04"},  // below .001 the exponent form returns
      {0.00012345f, "1.2345E-04"},
  };
  for (const Case& c : cases) EXPECT_EQ(SingleText(c.value), c.text) << c.value;
}

}  // namespace
}  // namespace taviron::dual_console
