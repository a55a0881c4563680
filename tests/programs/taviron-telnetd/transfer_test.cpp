// ZMODEM through the adapter: a caller on the libtelnet test client with
// lrzsz behind it downloads and uploads files made mostly of 0xFF, CR NUL
// and CR LF, compared byte for byte; and a hang-up in the middle of a
// download leaves no process behind and frees the node.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>

#include "tests/programs/taviron-telnetd/adapter_run.h"
#include "tests/programs/taviron-telnetd/telnet_caller.h"
#include "tests/support/e2e/sample_bbs.h"

namespace taviron::telnetd_test {
namespace {

namespace fs = std::filesystem;
using e2e::SampleBbs;
using namespace std::chrono_literals;

// Bytes that a telnet layer gets wrong: runs of 0xFF, IAC-looking pairs,
// CR NUL, CR LF, ZMODEM's own escape (0x18), with some noise between.
std::string HostileBytes(std::size_t size, unsigned seed) {
  static const std::string kPieces[] = {
      "\xFF", "\xFF\xFF", "\r" + std::string(1, '\0'), "\r\n",    "\xFF\xFB\x01", "\xFF\xFA\x18",
      "\x18", "\r",       std::string(1, '\0'),        "\xFF\xF0"};
  std::mt19937 random(seed);
  std::string bytes;
  while (bytes.size() < size) {
    if (random() % 4 == 0) {
      bytes.push_back(static_cast<char>(random() & 0xFF));
    } else {
      bytes += kPieces[random() % std::size(kPieces)];
    }
  }
  bytes.resize(size);
  return bytes;
}

void Write(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// Picks `pattern` in the first area and confirms the download.
void StartDownload(TelnetCaller& caller, const std::string& pattern) {
  ASSERT_TRUE(caller.WaitFor("Return to BBS")) << caller.Screen().Dump();
  caller.Type("1");
  ASSERT_TRUE(caller.WaitFor("Select area to download from:")) << caller.Screen().Dump();
  ASSERT_TRUE(caller.TypesSlowly("1\r"));
  ASSERT_TRUE(caller.WaitFor("Press Enter on an empty line to save files."))
      << caller.Screen().Dump();
  ASSERT_TRUE(caller.TypesSlowly(pattern + "\r"));
  ASSERT_TRUE(caller.TypesSlowly("\r"));
  ASSERT_TRUE(caller.WaitFor("SELECT THINGS TO DO:")) << caller.Screen().Dump();
  caller.Type("2");
  ASSERT_TRUE(caller.WaitFor("to Logoff after Download!")) << caller.Screen().Dump();
  ASSERT_FALSE(caller.Screen().Shows("NOT allowed")) << caller.Screen().Dump();
  caller.Type("\r");
}

TEST(TelnetTransfer, DownloadAndUploadOfFFAndCrNulHeavyFilesArriveWhole) {
  SampleBbs node(SampleBbs::Mode::Remote);
  const std::string download = HostileBytes(300 * 1000, 1);
  const std::string upload = HostileBytes(200 * 1000, 2);
  Write(node.DriveC() / "FILES/COMM/FFCRNUL.ZIP", download);
  const fs::path downloads = node.Root() / "caller-downloads";
  const fs::path uploads = node.Root() / "caller-uploads";
  fs::create_directories(downloads);
  fs::create_directories(uploads);
  Write(uploads / "UPFF.BIN", upload);

  ListeningAdapter adapter({node.Door().string()});
  TelnetCaller caller(adapter.Port());
  caller.ReceiveInto(downloads);
  caller.OfferUploads({uploads / "UPFF.BIN"});
  StartDownload(caller, "ffcrnul.zip");
  ASSERT_TRUE(caller.WaitUntil([&] { return caller.RunsEnded() == 2; }, 120s))
      << caller.RunsEnded() << " runs ended\n"
      << caller.Screen().Dump();
  ASSERT_TRUE(caller.WaitFor("SELECT THINGS TO DO:")) << caller.Screen().Dump();
  EXPECT_EQ(caller.RunExitCodes(), (std::vector<int>{0, 0}));
  ASSERT_TRUE(caller.SendsBinary() && caller.ServerSendsBinary());
  const std::string got = e2e::FileBytes(downloads / "FFCRNUL.ZIP");
  EXPECT_EQ(got.size(), download.size());
  EXPECT_TRUE(got == download) << "the download differs";
  const std::string put = node.Read("BBS/UPLOADS/UPFF.BIN");
  EXPECT_EQ(put.size(), upload.size());
  EXPECT_TRUE(put == upload) << "the upload differs";
}

TEST(TelnetTransfer, AHangUpDuringADownloadLeavesNoProcessAndFreesTheNode) {
  SampleBbs node(SampleBbs::Mode::Remote);
  Write(node.DriveC() / "FILES/COMM/BIGFF.ZIP", HostileBytes(1500 * 1000, 3));
  const fs::path downloads = node.Root() / "caller-downloads";
  fs::create_directories(downloads);

  ListeningAdapter adapter({node.Door().string()});
  {
    TelnetCaller caller(adapter.Port());
    caller.ReceiveInto(downloads);
    StartDownload(caller, "bigff.zip");
    ASSERT_TRUE(
        caller.WaitUntil([&] { return caller.PeerActive() && caller.PeerBytes() > 0; }, 60s))
        << caller.Screen().Dump();
    ASSERT_TRUE(caller.WaitUntil([&] { return caller.Received().size() > 100 * 1000; }, 60s));
    ASSERT_FALSE(caller.Closed()) << "the transfer ended before the hang-up";
    caller.HangUp();
  }
  // The door, its transfer program and lrzsz on the door's side all end.
  const auto deadline = std::chrono::steady_clock::now() + 30s;
  while (std::chrono::steady_clock::now() < deadline &&
         !(Descendants(adapter.Pid()).empty() && ProcessesIn(node.Root()).empty())) {
    std::this_thread::sleep_for(50ms);
  }
  EXPECT_TRUE(Descendants(adapter.Pid()).empty());
  EXPECT_TRUE(ProcessesIn(node.Root()).empty());
  EXPECT_TRUE(NodeIsFree(node.Door()));

  TelnetCaller next(adapter.Port());
  ASSERT_TRUE(next.WaitFor("Return to BBS")) << next.Screen().Dump() << next.Received();
}

}  // namespace
}  // namespace taviron::telnetd_test
