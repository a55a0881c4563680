// Callers' terminals through the built adapter: a UTF-8 xterm sees the
// door's screens as an ANSI-BBS terminal does, its pasted keys (a DEL and
// a UTF-8 letter among them) all reach the door, and a download and an
// upload of every byte value stay byte for byte what they were.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/programs/taviron-telnetd/adapter_run.h"
#include "tests/programs/taviron-telnetd/telnet_caller.h"
#include "tests/support/e2e/sample_bbs.h"

namespace taviron::telnetd_test {
namespace {

namespace fs = std::filesystem;
using e2e::SampleBbs;
using namespace std::chrono_literals;

// Every byte value, each run of them in a different order.
std::string EveryByteValue(int runs) {
  std::string bytes;
  for (int run = 0; run < runs; ++run) {
    for (int value = 0; value < 256; ++value) bytes.push_back(static_cast<char>(value * 7 + run));
  }
  return bytes;
}

std::vector<std::string> Rows(const e2e::VtermScreen& screen) {
  std::vector<std::string> rows;
  for (int row = 1; row <= screen.Rows(); ++row) rows.push_back(screen.Row(row));
  return rows;
}

// The first area's name with two code page 437 lines in it, where its
// first blank and the one after "programs" were.
void DrawLinesIntoTheFirstAreasName(const SampleBbs& node) {
  const fs::path areas = node.DriveC() / "BBS/FLSEARCH.BBS";
  std::string bytes = e2e::FileBytes(areas);
  ASSERT_EQ(bytes.substr(1, 24), "Communication programs a");
  bytes[14] = '\xCD';
  bytes[23] = '\xC4';
  std::ofstream(areas, std::ios::binary) << bytes;
}

// Both callers press `keys` and wait for `text`; then their screens, once
// the door waits for the next key, are compared row for row.
void ExpectTheSameScreens(TelnetCaller& xterm, TelnetCaller& bbs, const std::string& keys,
                          const std::string& text) {
  for (TelnetCaller* caller : {&xterm, &bbs}) {
    caller->Type(keys);
    ASSERT_TRUE(caller->WaitFor(text)) << caller->Screen().Dump();
    caller->WaitUntil([] { return false; }, 400ms);
  }
  EXPECT_EQ(Rows(xterm.Screen()), Rows(bbs.Screen())) << xterm.Screen().Dump() << "\nbeside\n"
                                                      << bbs.Screen().Dump();
}

// An xterm leaves its cursor where it was on a clear, and shows code page
// 437's upper half as UTF-8 only when it gets UTF-8: the relay homes it
// and converts, and the xterm's screens are the BBS terminal's.
TEST(CallersTerminals, AUtf8XtermSeesTheScreensAsABbsTerminalDoes) {
  SampleBbs bbsNode(SampleBbs::Mode::Remote);
  SampleBbs xtermNode(SampleBbs::Mode::Remote);
  DrawLinesIntoTheFirstAreasName(bbsNode);
  DrawLinesIntoTheFirstAreasName(xtermNode);
  ListeningAdapter adapter({bbsNode.Door().string(), xtermNode.Door().string()});
  TelnetCaller bbs(adapter.Port(), TelnetCaller::Terminal{"ansi-bbs", false});
  ASSERT_TRUE(bbs.WaitFor("Return to BBS")) << bbs.Screen().Dump();
  TelnetCaller xterm(adapter.Port(), TelnetCaller::Terminal{"xterm-256color", true});
  ASSERT_TRUE(xterm.WaitFor("Return to BBS")) << xterm.Screen().Dump();

  ExpectTheSameScreens(xterm, bbs, "1", "Select area to download from:");
  EXPECT_TRUE(xterm.Screen().Shows("Communication\u2550programs\u2500and"))
      << xterm.Screen().Dump();
  ExpectTheSameScreens(xterm, bbs, "1\r", "Press Enter on an empty line to save files.");
  ExpectTheSameScreens(xterm, bbs, "\r", "SELECT THINGS TO DO:");
  ExpectTheSameScreens(xterm, bbs, "5", "Press <ENTER> to continue.");
  // The BBS terminal got the door's bytes as they are.
  EXPECT_NE(bbs.Received().find("\x1b[2J"), std::string::npos);
  EXPECT_EQ(bbs.Received().find("\x1b[2J\x1b[H"), std::string::npos);
  EXPECT_NE(bbs.Received().find("Communication\xCDprograms\xC4"), std::string::npos);
}

TEST(CallersTerminals, PastedKeysReachTheDoorAndEveryByteCrossesBothWays) {
  SampleBbs node(SampleBbs::Mode::Remote);
  const std::string download = EveryByteValue(600);
  const std::string upload = EveryByteValue(400);
  std::ofstream(node.DriveC() / "FILES/COMM/ALLBYTES.BIN", std::ios::binary) << download;
  const fs::path downloads = node.Root() / "caller-downloads";
  const fs::path uploads = node.Root() / "caller-uploads";
  fs::create_directories(downloads);
  fs::create_directories(uploads);
  std::ofstream(uploads / "UPBYTES.BIN", std::ios::binary) << upload;

  ListeningAdapter adapter({node.Door().string()});
  TelnetCaller caller(adapter.Port(), TelnetCaller::Terminal{"xterm", true});
  caller.ReceiveInto(downloads);
  caller.OfferUploads({uploads / "UPBYTES.BIN"});
  ASSERT_TRUE(caller.WaitFor("Return to BBS")) << caller.Screen().Dump();
  caller.Type("1");
  ASSERT_TRUE(caller.WaitFor("Select area to download from:")) << caller.Screen().Dump();
  caller.Type("1\r");
  ASSERT_TRUE(caller.WaitFor("Press Enter on an empty line to save files."))
      << caller.Screen().Dump();
  // A letter typed on a UTF-8 terminal is the door's code page 437 letter,
  // echoed back as the same letter.
  caller.Type("\u00e9");
  ASSERT_TRUE(caller.WaitFor("\u00e9")) << caller.Screen().Dump();
  // The name pasted in one write, a typo erased with DEL inside it, and
  // the empty line that ends the list.
  caller.Type(
      "\x7f"
      "allbytes.bix\x7fn\r\r");
  ASSERT_TRUE(caller.WaitFor("SELECT THINGS TO DO:")) << caller.Screen().Dump();
  caller.Type("2");
  ASSERT_TRUE(caller.WaitFor("to Logoff after Download!")) << caller.Screen().Dump();
  caller.Type("\r");
  ASSERT_TRUE(caller.WaitUntil([&] { return caller.RunsEnded() == 2; }, 120s))
      << caller.RunsEnded() << " runs ended\n"
      << caller.Screen().Dump();
  EXPECT_EQ(caller.RunExitCodes(), (std::vector<int>{0, 0}));
  ASSERT_TRUE(caller.WaitFor("SELECT THINGS TO DO:")) << caller.Screen().Dump();

  const std::string got = e2e::FileBytes(downloads / "ALLBYTES.BIN");
  EXPECT_EQ(got.size(), download.size());
  EXPECT_TRUE(got == download) << "the download differs";
  const std::string put = node.Read("BBS/UPLOADS/UPBYTES.BIN");
  EXPECT_EQ(put.size(), upload.size());
  EXPECT_TRUE(put == upload) << "the upload differs";
}

}  // namespace
}  // namespace taviron::telnetd_test
