// The end-to-end tests' download through the bridge.
#include "tests/programs/taviron-bridge/caller_downloads.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace taviron::bridge_test {

// Drives the caller's side of a download in the end-to-end tests. ZipsOfTheFirstArea takes stock
// of the archives on the hosted drive, and DownloadAndLeave hands that list back as the yardstick
// for what arrived. SelectTheZipsAndAsk walks the menus up to the admission check. It must start
// at the first menu, and each key is sent once the screen shows the prompt it answers.
std::uint16_t WordAt(const std::string& bytes, std::size_t at) {
  // Each byte passes through unsigned char because plain char may be signed: DC 05 gives 220 + 256
  // * 5 = 1500.
  return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) +
                                    256 * static_cast<unsigned char>(bytes[at + 1]));
}

Zips ZipsOfTheFirstArea(const HostedBbs& bbs) {
  Zips zips;
  for (const fs::directory_entry& entry : fs::directory_iterator(bbs.DriveC() / "FILES/COMM")) {
    if (entry.path().extension() == ".ZIP") {
      zips.files.push_back(entry.path());
      zips.bytes += entry.file_size();
    }
  }
  // A directory iterator yields entries in no set order, so sorting makes the list repeatable.
  std::sort(zips.files.begin(), zips.files.end());
  return zips;
}

bool SelectTheZipsAndAsk(BridgeRun& run) {
  e2e::CallerTerminal& caller = run.Caller();
  const auto& screen = caller.Screen();
  EXPECT_TRUE(run.WaitForCaller("Return to BBS")) << screen.Dump();
  caller.Type("1");
  EXPECT_TRUE(run.WaitForCaller("Select area to download from:")) << screen.Dump();
  EXPECT_TRUE(run.CallerTypes("1\r"));
  EXPECT_TRUE(run.WaitForCaller("Press Enter on an empty line to save files.")) << screen.Dump();
  EXPECT_TRUE(run.CallerTypes("*.zip\r"));
  EXPECT_TRUE(run.WaitForCaller("*.ZIP")) << screen.Dump();
  EXPECT_TRUE(run.CallerTypes("\r"));
  EXPECT_TRUE(run.WaitForCaller("SELECT THINGS TO DO:")) << screen.Dump();
  caller.Type("2");
  // The confirmation, or one of the three refusals of the size rules.
  EXPECT_TRUE(run.WaitUntil([&] {
    return screen.Shows("to Logoff after Download!") || screen.Shows("NOT allowed") ||
           screen.Shows("upload something") || screen.Shows("too many files");
  })) << screen.Dump();
  // A wait that ran out also ends here with false, but by then an expectation has failed.
  return screen.Shows("to Logoff after Download!");
}

void DownloadAndLeave(BridgeRun& run, const Zips& zips, const fs::path& downloads) {
  e2e::CallerTerminal& caller = run.Caller();
  const auto& screen = caller.Screen();
  // A failed ASSERT leaves this function only, so the calling test carries on after it.
  ASSERT_TRUE(SelectTheZipsAndAsk(run)) << screen.Dump();
  fs::create_directories(downloads);
  // The folder is set before Enter confirms the download, so it is known when the transfer starts.
  caller.ReceiveInto(downloads);
  caller.Type("\r");
  // One ZMODEM batch carries every file.
  ASSERT_TRUE(run.WaitUntil([&] { return caller.Runs().size() == 1 && !caller.PeerActive(); },
                            std::chrono::seconds(90)))
      << caller.Runs().size() << " transfers\n"
      << screen.Dump();
  for (const e2e::PeerRun& peer : caller.Runs()) EXPECT_EQ(peer.exitCode, 0);
  ASSERT_TRUE(run.WaitForCaller("SELECT THINGS TO DO:")) << screen.Dump();
  caller.Type("7");
  EXPECT_EQ(run.WaitForExit(), 0);
  for (const fs::path& zip : zips.files) {
    EXPECT_EQ(FileBytes(downloads / zip.filename()), FileBytes(zip)) << zip;
  }
}

}  // namespace taviron::bridge_test
