// The adapter's web front with a bare client: the page's files with their
// types and caching, no listing and no way out of the page's folder; the
// line's Origin check, the node's word, and each way a line ends (the door
// ends, a text frame, an oversized message, a silent peer) hanging up the
// call and freeing the node; and the call cap shared with telnet.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>

#include "tests/programs/taviron-telnetd/adapter_run.h"
#include "tests/programs/taviron-telnetd/telnet_caller.h"
#include "tests/programs/taviron-telnetd/web_client.h"
#include "tests/support/e2e/sample_bbs.h"

namespace taviron::telnetd_test {
namespace {

namespace fs = std::filesystem;
using e2e::SampleBbs;
using namespace std::chrono_literals;

constexpr auto kPatience = 20s;

// Until the call's processes have all ended and the node is free.
bool CallIsOver(const ListeningAdapter& adapter, const SampleBbs& node,
                std::chrono::seconds limit = 30s) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    if (Descendants(adapter.Pid()).empty() && ProcessesIn(node.Root()).empty() &&
        NodeIsFree(node.Door()))
      return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

std::string Origin(const ListeningAdapter& adapter) {
  return "http://127.0.0.1:" + std::to_string(adapter.WebPort());
}

TEST(WebServer, ServesThePageAndItsFilesWithTypesAndCachingAndNothingElse) {
  SampleBbs node(SampleBbs::Mode::Remote);
  ListeningAdapter adapter({"--web", "127.0.0.1:0", node.Door().string()});
  struct Case {
    const char* path;
    int status;
    const char* type;  // the start of content-type, for a 200
  };
  const Case cases[] = {
      {"/", 200, "text/html"},
      {"/index.html", 200, "text/html"},
      {"/page/taviron.js", 200, "text/javascript"},
      {"/page/taviron.css", 200, "text/css"},
      // No listing of the folder, only a redirect to it.
      {"/page/", 404, ""},
      {"/page", 301, ""},
      // No way out of it.
      {"/page/../../../../etc/passwd", 404, ""},
      {"/page/%2e%2e/%2e%2e/%2e%2e/%2e%2e/etc/passwd", 404, ""},
      {"/page/..%2f..%2f..%2f..%2fetc/passwd", 404, ""},
      {"/line", 404, ""},
      {"/favicon.ico", 404, ""},
  };
  for (const Case& c : cases) {
    const HttpReply reply = HttpGet(adapter.WebPort(), c.path);
    EXPECT_EQ(reply.status, c.status) << c.path << "\n" << reply.headers;
    if (c.status != 200) {
      EXPECT_EQ(reply.body.find("root:"), std::string::npos) << c.path;
      continue;
    }
    EXPECT_EQ(reply.Header("content-type").rfind(c.type, 0), 0u) << c.path << reply.headers;
    EXPECT_EQ(reply.Header("content-length"), std::to_string(reply.body.size())) << c.path;
    EXPECT_FALSE(reply.Header("cache-control").empty()) << c.path << reply.headers;
  }
  const HttpReply page = HttpGet(adapter.WebPort(), "/");
  EXPECT_EQ(page.Header("cache-control"), "no-cache");
  EXPECT_NE(page.body.find("<title>Sample Board BBS</title>"), std::string::npos) << page.body;
  // The bundle is cached and revalidated by its tag.
  const HttpReply script = HttpGet(adapter.WebPort(), "/page/taviron.js");
  EXPECT_NE(script.Header("cache-control").find("max-age="), std::string::npos);
  const std::string tag = script.Header("etag");
  ASSERT_FALSE(tag.empty()) << script.headers;
  const HttpReply again =
      HttpGet(adapter.WebPort(), "/page/taviron.js", "If-None-Match: " + tag + "\r\n");
  EXPECT_EQ(again.status, 304) << again.headers;
  EXPECT_TRUE(again.body.empty());
}

TEST(WebServer, ALineFromAnotherOriginIsRefusedUnlessAllowed) {
  SampleBbs node(SampleBbs::Mode::Remote);
  {
    ListeningAdapter adapter({"--web", "127.0.0.1:0", node.Door().string()});
    WebClient foreign(adapter.WebPort(), "/line", "http://evil.example");
    EXPECT_FALSE(foreign.Open()) << foreign.Status();
    WebClient wrongPath(adapter.WebPort(), "/other", Origin(adapter));
    EXPECT_FALSE(wrongPath.Open()) << wrongPath.Status();
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(Descendants(adapter.Pid()).empty()) << "a refused line started a call";
  }
  ListeningAdapter adapter(
      {"--web", "127.0.0.1:0", "--web-origin", "http://evil.example", node.Door().string()});
  WebClient allowed(adapter.WebPort(), "/line", "http://evil.example");
  ASSERT_TRUE(allowed.Open()) << allowed.Status();
  EXPECT_TRUE(allowed.WaitFor("Return to BBS", kPatience)) << allowed.Received();
}

TEST(WebServer, TheLineSaysTheNodeCarriesTheDoorAndClosesWhenTheDoorEnds) {
  SampleBbs node(SampleBbs::Mode::Remote);
  ListeningAdapter adapter({"--web", "127.0.0.1:0", node.Door().string()});
  WebClient line(adapter.WebPort(), "/line", Origin(adapter));
  ASSERT_TRUE(line.Open()) << line.Status();
  ASSERT_TRUE(line.WaitFor("Return to BBS", kPatience)) << line.Received();
  EXPECT_EQ(line.Words(), "node 1\n");
  // The mark never reaches the terminal; the door's escapes do, as sent.
  EXPECT_EQ(line.Received().find('\x1F'), std::string::npos);
  EXPECT_NE(line.Received().find("\x1B["), std::string::npos);
  line.Send(WebClient::kBinary, "7");
  EXPECT_TRUE(line.WaitForEnd(kPatience));
  EXPECT_TRUE(CallIsOver(adapter, node));
}

TEST(WebServer, TheLineGetsTheAdaptationsOfAnXtermFamilyTerminal) {
  SampleBbs node(SampleBbs::Mode::Remote);
  ListeningAdapter adapter({"--web", "127.0.0.1:0", node.Door().string()});
  WebClient line(adapter.WebPort(), "/line", Origin(adapter));
  ASSERT_TRUE(line.Open());
  ASSERT_TRUE(line.WaitFor("Return to BBS", kPatience)) << line.Received();
  // Each clear of the screen is followed by a home, as ANSI.SYS does it.
  const std::string& bytes = line.Received();
  for (std::size_t at = bytes.find("\x1B[2J"); at != std::string::npos;
       at = bytes.find("\x1B[2J", at + 1)) {
    EXPECT_EQ(bytes.compare(at, 7, "\x1B[2J\x1B[H"), 0) << "a clear without a home";
  }
  EXPECT_NE(bytes.find("\x1B[2J"), std::string::npos);
  // The page's Backspace is DEL: the door takes it as BS. A key pasted in one
  // message with others is not lost.
  line.Send(WebClient::kBinary, "1");
  ASSERT_TRUE(line.WaitFor("Select area to download from:", kPatience)) << line.Received();
  line.Send(WebClient::kBinary, std::string("9\x7F") + "1\r");
  EXPECT_TRUE(line.WaitFor("Press Enter on an empty line to save files.", kPatience))
      << line.Received();
}

TEST(WebServer, AFrameTheLineCannotCarryEndsTheCall) {
  struct Case {
    const char* name;
    int opcode;
    std::string payload;
  };
  const Case cases[] = {
      {"a text frame", WebClient::kText, "7"},
      {"a message over the limit", WebClient::kBinary, std::string(300 * 1024, 'x')},
  };
  for (const Case& c : cases) {
    SampleBbs node(SampleBbs::Mode::Remote);
    ListeningAdapter adapter({"--web", "127.0.0.1:0", node.Door().string()});
    WebClient line(adapter.WebPort(), "/line", Origin(adapter));
    ASSERT_TRUE(line.Open()) << c.name;
    ASSERT_TRUE(line.WaitFor("Return to BBS", kPatience)) << c.name;
    line.Send(c.opcode, c.payload);
    EXPECT_TRUE(line.WaitForEnd(kPatience)) << c.name;
    EXPECT_TRUE(CallIsOver(adapter, node)) << c.name;
  }
}

TEST(WebServer, ASilentPeerIsCutByThePingAndItsCallHungUp) {
  SampleBbs node(SampleBbs::Mode::Remote);
  ListeningAdapter adapter({"--web", "127.0.0.1:0", node.Door().string()});
  WebClient line(adapter.WebPort(), "/line", Origin(adapter));
  ASSERT_TRUE(line.Open());
  ASSERT_TRUE(line.WaitFor("Return to BBS", kPatience));
  // A quiet caller who answers pings keeps the line.
  const auto quiet = std::chrono::steady_clock::now() + 10s;
  bool pinged = false;
  while (std::chrono::steady_clock::now() < quiet) {
    const auto frame = line.Next(500ms);
    pinged = pinged || (frame && frame->opcode == WebClient::kPing);
  }
  EXPECT_TRUE(pinged);
  EXPECT_FALSE(Descendants(adapter.Pid()).empty()) << "a caller who answers pings was cut";
  // One who stops answering (a machine gone, a network down) is cut.
  line.answerPings = false;
  EXPECT_TRUE(line.WaitForEnd(30s));
  EXPECT_TRUE(CallIsOver(adapter, node));
}

TEST(WebServer, WebAndTelnetCallsShareTheCallCap) {
  SampleBbs node(SampleBbs::Mode::Remote);
  ListeningAdapter adapter({"--web", "127.0.0.1:0", "--max-calls", "1", node.Door().string()});
  TelnetCaller telnet(adapter.Port());
  ASSERT_TRUE(telnet.WaitFor("Return to BBS")) << telnet.Screen().Dump();
  WebClient line(adapter.WebPort(), "/line", Origin(adapter));
  ASSERT_TRUE(line.Open());
  EXPECT_TRUE(line.WaitFor("All nodes are busy, please call again later.", kPatience))
      << line.Received();
  EXPECT_TRUE(line.WaitForEnd(kPatience));
  EXPECT_TRUE(line.Words().empty());
}

}  // namespace
}  // namespace taviron::telnetd_test
