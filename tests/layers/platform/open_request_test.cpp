// Parsing of serial open requests: what the layer serves and what it refuses.
#include <gtest/gtest.h>

#include <string>

#include "layers/platform/serial_line.h"

namespace taviron::platform {
namespace {

struct ServedCase {
  const char* request;
  int port;
  long speed;
  char parity;
  int dataBits;
  int stopBitsTimesTwo;
};

class ServedRequest : public ::testing::TestWithParam<ServedCase> {};

TEST_P(ServedRequest, GivesSettings) {
  const ServedCase& c = GetParam();
  const auto settings = ParseOpenRequest(c.request);
  // A refused request gives an empty optional, so the test must stop here before the fields are
  // read through it.
  ASSERT_TRUE(settings.has_value()) << c.request;
  EXPECT_EQ(settings->port, c.port);
  EXPECT_EQ(settings->speed, c.speed);
  EXPECT_EQ(settings->parity, c.parity);
  EXPECT_EQ(settings->dataBits, c.dataBits);
  EXPECT_EQ(settings->stopBitsTimesTwo, c.stopBitsTimesTwo);
}

// The lower-case "com2:75,e,7,2" must give port 2 and parity 'E', so letter case is ignored on
// input and parity is reported in upper case. Options after the stop bits may be absent or mixed;
// they only have to be accepted, as the settings compared here hold none of them.
INSTANTIATE_TEST_SUITE_P(
    Cases, ServedRequest,
    ::testing::Values(ServedCase{"COM1:2400,N,8,1,rs,ds,RB5000", 1, 2400, 'N', 8, 2},
                      ServedCase{"COM2:19200,N,8,1,rs,ds,RB5000", 2, 19200, 'N', 8, 2},
                      ServedCase{"com2:75,e,7,2", 2, 75, 'E', 7, 4},
                      ServedCase{"COM1:110,O,5,1.5", 1, 110, 'O', 5, 3},
                      ServedCase{"COM1:9600,M,6,1,CS,DS0,CD0,OP100,TB512,BIN", 1, 9600, 'M', 6, 2},
                      ServedCase{"COM1:1800,S,8,2,RS", 1, 1800, 'S', 8, 4}));

TEST(ServedRequest, EverySpeedOfTheLayer) {
  for (long speed : {75, 110, 150, 300, 600, 1200, 1800, 2400, 4800, 9600, 19200}) {
    const std::string request = "COM1:" + std::to_string(speed) + ",N,8,1,rs,ds,RB5000";
    const auto settings = ParseOpenRequest(request);
    ASSERT_TRUE(settings.has_value()) << request;
    EXPECT_EQ(settings->speed, speed);
  }
}

class RefusedRequest : public ::testing::TestWithParam<const char*> {};

// Every refusal looks the same to the caller, an empty optional, whichever field was at fault.
TEST_P(RefusedRequest, GivesNothing) {
  EXPECT_FALSE(ParseOpenRequest(GetParam()).has_value());
}

// Fields are matched as written, not by value: "02400" and "1.0" are refused although 2400 and 1
// are served. A trailing comma counts as an empty option, and RB needs a number after it.
INSTANTIATE_TEST_SUITE_P(Cases, RefusedRequest,
                         ::testing::Values(
                             // Ports.
                             "COM3:2400,N,8,1,rs,ds,RB5000", "COM0:2400,N,8,1", "LPT1:2400,N,8,1",
                             "COM:2400,N,8,1", "COM1 :2400,N,8,1", "2400,N,8,1",
                             // Speeds.
                             "COM1:38400,N,8,1,rs,ds,RB5000", "COM1:0,N,8,1", "COM1:2401,N,8,1",
                             "COM1:02400,N,8,1", "COM1:,N,8,1", "COM1: 2400,N,8,1",
                             // Parity, data and stop bits.
                             "COM1:2400,X,8,1", "COM1:2400,NN,8,1", "COM1:2400,,8,1",
                             "COM1:2400,N,9,1", "COM1:2400,N,4,1", "COM1:2400,N,88,1",
                             "COM1:2400,N,8,3", "COM1:2400,N,8,1.0", "COM1:2400,N,8,",
                             // Missing fields.
                             "COM1:", "COM1:2400", "COM1:2400,N", "COM1:2400,N,8", "",
                             // Malformed or unserved options.
                             "COM1:2400,N,8,1,", "COM1:2400,N,8,1,rs,,RB5000", "COM1:2400,N,8,1,RB",
                             "COM1:2400,N,8,1,RBx", "COM1:2400,N,8,1,LF", "COM1:2400,N,8,1,ASC",
                             "COM1:2400,N,8,1,PE", "COM1:2400,N,8,1,DS-1", "COM1:2400,N,8,1,XYZ"));

}  // namespace
}  // namespace taviron::platform
