// The door in a browser: headless chromium on the adapter's --web page picks
// a file of every byte value, downloads it through zmodem.js as a browser
// download and uploads a file back, both compared byte for byte, with the
// caller's counters (in chromium and in Firefox ESR); and a tab closed in
// the middle of a download leaves no process behind and the node free.
// Skipped only where the browser cannot run.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "layers/file_layouts/layouts.h"
#include "tests/programs/taviron-telnetd/adapter_run.h"
#include "tests/programs/taviron-telnetd/browser_caller.h"
#include "tests/support/e2e/sample_bbs.h"

namespace taviron::telnetd_test {
namespace {

namespace fs = std::filesystem;
using e2e::SampleBbs;
using namespace std::chrono_literals;

// Every byte value in runs and alone, then noise: what a code page
// translation, a text frame or a telnet layer would get wrong.
std::string EveryByte(std::size_t size, unsigned seed) {
  std::string bytes;
  // The rounds write each value once, twice, three and four times in a row: 256 * (1 + 2 + 3 + 4)
  // = 2560 bytes before the noise starts.
  for (int round = 0; round < 4; ++round) {
    for (int value = 0; value < 256; ++value) bytes.append(round + 1, static_cast<char>(value));
  }
  // A fixed seed gives the same file on each run, so a failure can be repeated.
  std::mt19937 random(seed);
  while (bytes.size() < size) bytes.push_back(static_cast<char>(random() & 0xFF));
  // Matters for sizes under 2560, where the rounds alone are already too long.
  bytes.resize(size);
  return bytes;
}

void Write(const fs::path& path, const std::string& bytes) {
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // adapter or the browser looks for it.
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Url(const ListeningAdapter& adapter) {
  return "http://127.0.0.1:" + std::to_string(adapter.WebPort()) + "/";
}

// Picks `pattern` in the first area and starts the download from the menu.
void StartDownload(BrowserCaller& browser, const std::string& pattern) {
  // A failed ASSERT leaves just this helper, not the test that called it; callers check
  // HasFatalFailure() right after. Each key waits for the prompt it answers.
  ASSERT_TRUE(browser.WaitText("Return to BBS").Ok());
  ASSERT_TRUE(browser.Type("1").Ok());
  ASSERT_TRUE(browser.WaitText("Select area to download from:").Ok());
  ASSERT_TRUE(browser.Type("1\r").Ok());
  auto answer = browser.WaitText("Press Enter on an empty line to save files.");
  ASSERT_TRUE(answer.Ok()) << answer.value;
  ASSERT_TRUE(browser.Type(pattern + "\r").Ok());
  // The empty line ends the list of names and brings the menu back.
  ASSERT_TRUE(browser.Type("\r").Ok());
  answer = browser.WaitText("SELECT THINGS TO DO:");
  ASSERT_TRUE(answer.Ok()) << answer.value;
  ASSERT_TRUE(browser.Type("2").Ok());
  answer = browser.WaitText("to Logoff after Download!");
  ASSERT_TRUE(answer.Ok()) << answer.value;
  // Returns as soon as the key is sent: the transfer is still to come, and callers wait for its
  // result themselves.
  ASSERT_TRUE(browser.Type("\r").Ok());
}

// Waits for the browser to have saved `name` whole (no partial file left).
bool Saved(const fs::path& directory, const std::string& name, std::chrono::seconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < deadline) {
    bool partial = false;
    for (const auto& entry : fs::directory_iterator(directory)) {
      // Chromium's and Firefox's files of a download still running.
      const fs::path extension = entry.path().extension();
      // One unfinished file of any name is enough to keep waiting, so the directory should serve a
      // single test.
      partial = partial || extension == ".crdownload" || extension == ".part";
    }
    // Both conditions are needed: no partial file alone is also true before the download begins,
    // and the name alone does not show that the file is whole.
    if (!partial && fs::exists(directory / name)) return true;
    std::this_thread::sleep_for(50ms);
  }
  return false;
}

// The parameter picks the browser, so the same test body runs once for each kind listed below.
class WebBrowserKinds : public ::testing::TestWithParam<BrowserCaller::Which> {};

TEST_P(WebBrowserKinds, AFileOfEveryByteComesDownWholeAndAnUploadLandsAndCounts) {
  SampleBbs node(SampleBbs::Mode::Remote);
  // The two files differ in seed and size, so one taken for the other would fail the comparison.
  const std::string download = EveryByte(700 * 1000, 1);
  const std::string upload = EveryByte(300 * 1000, 2);
  Write(node.DriveC() / "FILES/COMM/ALLBYTES.ZIP", download);
  const fs::path downloads = node.Root() / "browser-downloads";
  const fs::path picked = node.Root() / "browser-files";
  fs::create_directories(downloads);
  fs::create_directories(picked);
  Write(picked / "UPBYTES.BIN", upload);
  using bbs_files::exitinfo::kCountersOffset;
  // Four 16-bit words follow one another: uploads, downloads, uploaded KB and downloaded KB, at 0,
  // 2, 4 and 6 from the offset. They are read before the call because the checks at the end
  // compare differences.
  const std::uint16_t uploadsBefore = node.CallerWord(kCountersOffset);
  const std::uint16_t downloadsBefore = node.CallerWord(kCountersOffset + 2);
  const std::uint16_t uploadKbBefore = node.CallerWord(kCountersOffset + 4);
  const std::uint16_t downloadKbBefore = node.CallerWord(kCountersOffset + 6);

  // Port 0 lets the system choose a free port; Url asks the adapter which one it got.
  ListeningAdapter adapter({"--web", "127.0.0.1:0", node.Door().string()});
  BrowserCaller browser(downloads, GetParam());
  // GTEST_SKIP returns from the test, so nothing below runs without a browser.
  if (browser.Skipped()) GTEST_SKIP() << browser.SkipReason();
  auto answer = browser.Ask("{\"op\":\"open\",\"url\":" + JsonString(Url(adapter)) + "}");
  ASSERT_TRUE(answer.Ok()) << answer.value;
  EXPECT_NE(answer.value.find("\"title\":\"Sample Board BBS\""), std::string::npos) << answer.value;
  // The page must have its node before keys are typed; 20 seconds is the limit for that.
  answer = browser.Ask("{\"op\":\"waitState\",\"state\":\"on-node\",\"limitMs\":20000}");
  ASSERT_TRUE(answer.Ok()) << answer.value;
  StartDownload(browser, "allbytes.zip");
  if (HasFatalFailure()) return;

  // The saved file is checked before the upload starts, so a broken download is reported as such
  // and not as a failed upload.
  ASSERT_TRUE(Saved(downloads, "ALLBYTES.ZIP", 120s));
  const std::string got = e2e::FileBytes(downloads / "ALLBYTES.ZIP");
  EXPECT_EQ(got.size(), download.size());
  // Compared with == inside EXPECT_TRUE so that a failure does not print 700,000 raw bytes; the
  // size check above gives the first hint.
  EXPECT_TRUE(got == download) << "the download differs";

  answer = browser.Ask("{\"op\":\"upload\",\"files\":[" +
                       JsonString((picked / "UPBYTES.BIN").string()) + "]}");
  ASSERT_TRUE(answer.Ok()) << answer.value;
  // The menu comes back after the transfer, so this wait covers the whole upload and has a limit
  // of two minutes.
  answer = browser.WaitText("SELECT THINGS TO DO:", 120000);
  ASSERT_TRUE(answer.Ok()) << answer.value;
  answer = browser.Ask("{\"op\":\"look\"}");
  ASSERT_TRUE(answer.Ok());
  // The page must have put its dialog away and must list the file as sent, before the door's own
  // copy is compared.
  EXPECT_NE(answer.value.find("\"dialog\":false"), std::string::npos) << answer.value;
  EXPECT_NE(answer.value.find("\"sent\":[{\"name\":\"UPBYTES.BIN\""), std::string::npos)
      << answer.value;
  const std::string put = node.Read("BBS/UPLOADS/UPBYTES.BIN");
  EXPECT_EQ(put.size(), upload.size());
  EXPECT_TRUE(put == upload) << "the upload differs";

  // One file went each way, so both file counters rise by exactly one.
  EXPECT_EQ(node.CallerWord(kCountersOffset), uploadsBefore + 1);
  EXPECT_EQ(node.CallerWord(kCountersOffset + 2), downloadsBefore + 1);
  // A KB here is 1000 bytes: the upload adds 300,000 / 1000 = 300 and the download 700,000 / 1000
  // = 700.
  EXPECT_EQ(node.CallerWord(kCountersOffset + 4), uploadKbBefore + upload.size() / 1000);
  EXPECT_EQ(node.CallerWord(kCountersOffset + 6), downloadKbBefore + download.size() / 1000);
}

// Chromium is the browser the project's machines have; Firefox ESR where
// it is installed.
INSTANTIATE_TEST_SUITE_P(WebBrowser, WebBrowserKinds,
                         ::testing::Values(BrowserCaller::Which::Chromium,
                                           BrowserCaller::Which::Firefox),
                         [](const auto& info) {
                           // The returned word becomes the last part of the test's name, so it
                           // must be unique and hold no spaces or dashes.
                           return info.param == BrowserCaller::Which::Chromium ? "Chromium"
                                                                               : "Firefox";
                         });

// Follows one page through two calls: on the node, hung up after "7", then on the node again
// without opening the page anew.
TEST(WebBrowser, TheStatusLineFollowsTheCallAndCallAgainCallsAgain) {
  SampleBbs node(SampleBbs::Mode::Remote);
  const fs::path downloads = node.Root() / "browser-downloads";
  fs::create_directories(downloads);
  ListeningAdapter adapter({"--web", "127.0.0.1:0", node.Door().string()});
  BrowserCaller browser(downloads);
  if (browser.Skipped()) GTEST_SKIP() << browser.SkipReason();
  ASSERT_TRUE(browser.Ask("{\"op\":\"open\",\"url\":" + JsonString(Url(adapter)) + "}").Ok());
  ASSERT_TRUE(browser.WaitText("Return to BBS").Ok());
  auto answer = browser.Ask("{\"op\":\"look\"}");
  ASSERT_TRUE(answer.Ok());
  // Keys go to the terminal from the start, and the line says the node.
  EXPECT_NE(answer.value.find("\"focused\":true"), std::string::npos) << answer.value;
  // The text is matched as it stands, so the state and the node number must be neighbours in the
  // answer, in this order.
  EXPECT_NE(answer.value.find("\"state\":\"on-node\",\"node\":1"), std::string::npos)
      << answer.value;
  ASSERT_TRUE(browser.Type("7").Ok());
  // Waiting for the hung-up state first keeps the later on-node wait from being met by the first
  // call.
  answer = browser.Ask("{\"op\":\"waitState\",\"state\":\"hung-up\",\"limitMs\":20000}");
  ASSERT_TRUE(answer.Ok()) << answer.value;
  ASSERT_TRUE(browser.Ask("{\"op\":\"click\",\"selector\":\"#call-again\"}").Ok());
  answer = browser.Ask("{\"op\":\"waitState\",\"state\":\"on-node\",\"limitMs\":20000}");
  ASSERT_TRUE(answer.Ok()) << answer.value;
  // The state alone would not prove a working call; the door's menu must appear again too.
  answer = browser.WaitText("Return to BBS");
  EXPECT_TRUE(answer.Ok()) << answer.value;
}

TEST(WebBrowser, NoUploadsEndsTheUploadPhaseAtOnce) {
  SampleBbs node(SampleBbs::Mode::Remote);
  Write(node.DriveC() / "FILES/COMM/SMALL.ZIP", EveryByte(20 * 1000, 3));
  const fs::path downloads = node.Root() / "browser-downloads";
  fs::create_directories(downloads);
  // Read before the call, since the test expects this counter not to move.
  const std::uint16_t uploadsBefore = node.CallerWord(bbs_files::exitinfo::kCountersOffset);

  ListeningAdapter adapter({"--web", "127.0.0.1:0", node.Door().string()});
  BrowserCaller browser(downloads);
  if (browser.Skipped()) GTEST_SKIP() << browser.SkipReason();
  ASSERT_TRUE(browser.Ask("{\"op\":\"open\",\"url\":" + JsonString(Url(adapter)) + "}").Ok());
  StartDownload(browser, "small.zip");
  if (HasFatalFailure()) return;
  // The upload phase follows the download, so the file has to be saved before the choice is waited
  // for.
  ASSERT_TRUE(Saved(downloads, "SMALL.ZIP", 60s));
  // The upload phase waits for the caller's choice; "No uploads" ends it
  // well before the transfer program's own wait for files would.
  auto answer = browser.Ask("{\"op\":\"waitUploadChoice\",\"limitMs\":30000}");
  ASSERT_TRUE(answer.Ok()) << answer.value;
  ASSERT_TRUE(browser.Ask("{\"op\":\"click\",\"selector\":\"#upload-none\"}").Ok());
  // The 15 second limit is part of the check: a door that came back later would fail here.
  answer = browser.WaitText("SELECT THINGS TO DO:", 15000);
  ASSERT_TRUE(answer.Ok()) << answer.value;
  EXPECT_EQ(node.CallerWord(bbs_files::exitinfo::kCountersOffset), uploadsBefore);
}

TEST(WebBrowser, CancelDuringADownloadSavesNothingAndChargesNothing) {
  SampleBbs node(SampleBbs::Mode::Remote);
  Write(node.DriveC() / "FILES/COMM/BIGBYTES.ZIP", EveryByte(1500 * 1000, 5));
  const fs::path downloads = node.Root() / "browser-downloads";
  fs::create_directories(downloads);
  using bbs_files::exitinfo::kCountersOffset;
  // The same four counters as raw bytes, 4 * 2 = 8, so one comparison covers files and KB in both
  // directions.
  const std::string countersBefore = node.Read("BBS/EXITINFO.BBS").substr(kCountersOffset, 8);

  ListeningAdapter adapter({"--web", "127.0.0.1:0", node.Door().string()});
  BrowserCaller browser(downloads);
  if (browser.Skipped()) GTEST_SKIP() << browser.SkipReason();
  ASSERT_TRUE(browser.Ask("{\"op\":\"open\",\"url\":" + JsonString(Url(adapter)) + "}").Ok());
  // Set before the download starts, so the cancel is already waiting when the first bytes arrive.
  // 100,000 of 1,500,000 bytes leaves most of the file unsent.
  ASSERT_TRUE(browser.Ask("{\"op\":\"cancelAfter\",\"bytes\":100000}").Ok());
  StartDownload(browser, "bigbytes.zip");
  if (HasFatalFailure()) return;
  // After the cancelled download the transfer program asks for uploads.
  auto answer = browser.Ask("{\"op\":\"waitUploadChoice\",\"limitMs\":60000}");
  ASSERT_TRUE(answer.Ok()) << answer.value;
  // The rest of the cancelled file, still arriving, stays off the terminal:
  // the door's last words before the transfer are still on the screen.
  answer = browser.Ask("{\"op\":\"screen\"}");
  ASSERT_TRUE(answer.Ok());
  EXPECT_NE(answer.value.find("to Logoff after Download!"), std::string::npos) << answer.value;
  // Declining uploads lets the transfer program finish, and keeps the upload counters as they were
  // for the comparison at the end.
  ASSERT_TRUE(browser.Ask("{\"op\":\"click\",\"selector\":\"#upload-none\"}").Ok());
  answer = browser.WaitText("SELECT THINGS TO DO:", 60000);
  ASSERT_TRUE(answer.Ok()) << answer.value;
  answer = browser.Ask("{\"op\":\"look\"}");
  ASSERT_TRUE(answer.Ok());
  // The page's own list and the directory are both checked: neither may hold the cancelled file.
  EXPECT_NE(answer.value.find("\"saved\":[]"), std::string::npos) << answer.value;
  EXPECT_FALSE(fs::exists(downloads / "BIGBYTES.ZIP"));
  EXPECT_EQ(node.Read("BBS/EXITINFO.BBS").substr(kCountersOffset, 8), countersBefore)
      << "a cancelled download was counted";
}

TEST(WebBrowser, AClosedTabDuringADownloadEndsTheCallAndFreesTheNode) {
  SampleBbs node(SampleBbs::Mode::Remote);
  Write(node.DriveC() / "FILES/COMM/BIGBYTES.ZIP", EveryByte(1500 * 1000, 4));
  const fs::path downloads = node.Root() / "browser-downloads";
  fs::create_directories(downloads);

  ListeningAdapter adapter({"--web", "127.0.0.1:0", node.Door().string()});
  BrowserCaller browser(downloads);
  if (browser.Skipped()) GTEST_SKIP() << browser.SkipReason();
  ASSERT_TRUE(browser.Ask("{\"op\":\"open\",\"url\":" + JsonString(Url(adapter)) + "}").Ok());
  StartDownload(browser, "bigbytes.zip");
  if (HasFatalFailure()) return;
  auto answer = browser.Ask("{\"op\":\"closeTabAfter\",\"bytes\":100000,\"limitMs\":60000}");
  ASSERT_TRUE(answer.Ok()) << answer.value;
  // The answer is a byte count. At 1,500,000 or more the file would have been complete, and the
  // test would say nothing about a cut download.
  ASSERT_LT(std::stoul(answer.value), 1500u * 1000) << "the download ended before the tab closed";

  // The processes end some time after the tab closes, so the test looks every 50 ms for up to 30
  // seconds.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline &&
         !(Descendants(adapter.Pid()).empty() && ProcessesIn(node.Root()).empty())) {
    std::this_thread::sleep_for(50ms);
  }
  // Repeated after the loop, which also ends when time runs out; separate checks show which kind
  // of process was left.
  EXPECT_TRUE(Descendants(adapter.Pid()).empty());
  EXPECT_TRUE(ProcessesIn(node.Root()).empty());
  EXPECT_TRUE(NodeIsFree(node.Door()));
  EXPECT_FALSE(fs::exists(downloads / "BIGBYTES.ZIP")) << "a cut download was saved as whole";

  // The next caller gets the node.
  ASSERT_TRUE(browser.Ask("{\"op\":\"open\",\"url\":" + JsonString(Url(adapter)) + "}").Ok());
  // Seeing the menu shows that the node can really be used again, beyond what NodeIsFree reports.
  answer = browser.WaitText("Return to BBS");
  EXPECT_TRUE(answer.Ok()) << answer.value;
}

}  // namespace
}  // namespace taviron::telnetd_test
