// Fuzzes the parsing of serial open requests such as
// "COM1:2400,N,8,1,rs,ds,RB5000": whatever is accepted lies within what the
// serial layer serves, and writing the settings back out parses to the same.
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "layers/platform/serial_line.h"

using taviron::platform::LineSettingsRequest;
using taviron::platform::ParseOpenRequest;

namespace {

// Puts the parsed fields back into request form with a fixed tail of options: port 1, speed 2400,
// parity N, 8 data bits and a doubled stop count of 2 give "COM1:2400,N,8,1,rs,ds,RB5000".
std::string Written(const LineSettingsRequest& s) {
  // The count is doubled so that one and a half stop bits stay a whole number, 3; anything but 2
  // or 3 is written as "2".
  const char* stopBits = s.stopBitsTimesTwo == 2 ? "1" : s.stopBitsTimesTwo == 3 ? "1.5" : "2";
  return "COM" + std::to_string(s.port) + ":" + std::to_string(s.speed) + "," + s.parity + "," +
         std::to_string(s.dataBits) + "," + stopBits + ",rs,ds,RB5000";
}

bool Served(long speed) {
  for (long served : {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200}) {
    if (speed == served) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view request(reinterpret_cast<const char*>(data), size);
  const auto parsed = ParseOpenRequest(request);
  // A refused request ends the run, as the properties below bind only accepted ones.
  if (!parsed) return 0;
  FUZZ_REQUIRE(parsed->port == 1 || parsed->port == 2);
  FUZZ_REQUIRE(Served(parsed->speed));
  FUZZ_REQUIRE(std::string_view("NOEMS").find(parsed->parity) != std::string_view::npos);
  FUZZ_REQUIRE(parsed->dataBits >= 5 && parsed->dataBits <= 8);
  FUZZ_REQUIRE(parsed->stopBitsTimesTwo >= 2 && parsed->stopBitsTimesTwo <= 4);

  // The range checks come first, since Written would spell a stop count outside 2 to 4 as "2".
  const auto again = ParseOpenRequest(Written(*parsed));
  FUZZ_REQUIRE(again.has_value());
  // Only these five fields are compared, not the options in the fixed tail.
  FUZZ_REQUIRE(again->port == parsed->port && again->speed == parsed->speed &&
               again->parity == parsed->parity && again->dataBits == parsed->dataBits &&
               again->stopBitsTimesTwo == parsed->stopBitsTimesTwo);
  return 0;
}
