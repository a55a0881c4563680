// The bridge's command line: the line's options (--socket, --connect) and
// --host-ratios, what each sets and what is refused with which words.
#include "programs/taviron-bridge/bridge_options.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace taviron::bridge {
namespace {

// Feeds ParseBridgeOptions argument lists without a program name and checks both outcomes:
// accepted lists by the fields they set, refused ones by a phrase in the error text. Tables hold
// the --connect variants, and each row is parsed afresh with its own error string.
TEST(BridgeOptions, ConnectTakesHostAndPort) {
  const struct {
    std::string value;
    const char* host;
    const char* port;
  } good[] = {
      {"127.0.0.1:2323", "127.0.0.1", "2323"},
      {"localhost:65535", "localhost", "65535"},
      {"[::1]:8888", "::1", "8888"},
  };
  // Brackets separate an IPv6 address from its port: "[::1]:8888" gives host "::1" and port
  // "8888", with the brackets dropped.
  for (const auto& c : good) {
    std::string error;
    const auto options = ParseBridgeOptions(
        {"--dropfile", "DOOR32.SYS", "--connect", c.value, "/srv/bbs/node1"}, error);
    ASSERT_TRUE(options) << c.value << ": " << error;
    EXPECT_EQ(options->connectHost, c.host);
    EXPECT_EQ(options->connectPort, c.port);
    // --connect alone must leave the socket unset, as the two name rival lines.
    EXPECT_FALSE(options->socketFd);
  }
  std::string error;
  // The joined form, --name=value, has to give the same result as two separate arguments.
  const auto joined = ParseBridgeOptions(
      {"--dropfile=DOOR.SYS", "--connect=127.0.0.1:9", "--host-ratios", "D"}, error);
  ASSERT_TRUE(joined) << error;
  EXPECT_EQ(joined->connectPort, "9");
  EXPECT_TRUE(joined->hostRatios);
  const auto plain = ParseBridgeOptions({"--dropfile", "DOOR.SYS", "D"}, error);
  ASSERT_TRUE(plain) << error;
  EXPECT_FALSE(plain->hostRatios);
  EXPECT_TRUE(plain->connectHost.empty());
}

TEST(BridgeOptions, RefusesALineItCannotUse) {
  // Ports 0 and 65536 lie just outside the accepted range on either side.
  const struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--connect", "127.0.0.1", "D"}, "HOST:PORT"},
      {{"--connect", "127.0.0.1:", "D"}, "HOST:PORT"},
      {{"--connect", ":2323", "D"}, "HOST:PORT"},
      {{"--connect", "127.0.0.1:0", "D"}, "1 to 65535"},
      {{"--connect", "127.0.0.1:65536", "D"}, "1 to 65535"},
      {{"--connect", "127.0.0.1:23x", "D"}, "23x"},
      {{"--connect", "127.0.0.1: 23", "D"}, "HOST:PORT"},
      {{"--connect"}, "needs a value"},
      {{"--connect", "127.0.0.1:23", "--socket", "5", "D"}, "give one"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"--dropfile", "DOOR32.SYS"};
    // A valid --dropfile comes first, so its absence cannot be the cause of a refusal; the row's
    // arguments come last, which leaves the lone "--connect" without a value.
    args.insert(args.end(), c.args.begin(), c.args.end());
    std::string error;
    EXPECT_FALSE(ParseBridgeOptions(args, error)) << c.args.front();
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace taviron::bridge
