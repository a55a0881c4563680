// A caller under a host that keeps no upload counters for the door (ENiGMA's
// DOOR32.SYS and DOOR.SYS) downloads more than the door's base allowance of
// 70 KB and 3 files: refused by the door's ratio rules, let through when the
// sysop leaves the limits to the host (--host-ratios), and counted exactly
// either way. The DOOR32.SYS runs take the line from a port the test offers
// on 127.0.0.1 (--connect), as ENiGMA's io: socket does.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/programs/taviron-bridge/bridge_host_run.h"
#include "tests/programs/taviron-bridge/caller_downloads.h"
#include "tests/programs/taviron-bridge/host_drop_files.h"

namespace taviron::bridge_test {
namespace {

// DOOR32.SYS as ENiGMA writes it: comm type 2 without a handle, level 50.
const std::vector<std::string> kEnigmaDoor32 = {
    "2", "-1", "57600", "ENiGMA 1/2 BBS", "1", "Martin Eklund", "martin", "50", "60", "1", "1"};

// ENiGMA's DOOR.SYS of a caller with 12 downloads and, as ever there, no
// uploads; level 50.
std::vector<std::string> EnigmaDoorSysWithDownloads() {
  std::vector<std::string> lines = EnigmaDoorSys();
  lines[14] = "50";
  lines[28] = "12";
  lines[29] = "7";
  return lines;
}

struct Case {
  const char* what;
  HostStart::Line line;
  const char* dropName;
  std::vector<std::string> dropLines;
  bool hostRatios;
  bool allowed;
  std::uint16_t hostDownloads;  // as the drop file gives them
};

TEST(BridgeHostRatios, AHostWithoutUploadCountersDecidesWhenTheSysopSaysSo) {
  const std::vector<Case> cases = {
      {"ENiGMA's io: socket, the door's ratios", HostStart::Line::OfferedPort, "DOOR32.SYS",
       kEnigmaDoor32, false, false, 0},
      {"ENiGMA's io: socket, --host-ratios", HostStart::Line::OfferedPort, "DOOR32.SYS",
       kEnigmaDoor32, true, true, 0},
      {"ENiGMA's io: stdio with DOOR.SYS, the door's ratios", HostStart::Line::Pseudoterminal,
       "DOOR.SYS", EnigmaDoorSysWithDownloads(), false, false, 12},
      {"ENiGMA's io: stdio with DOOR.SYS, --host-ratios", HostStart::Line::Pseudoterminal,
       "DOOR.SYS", EnigmaDoorSysWithDownloads(), true, true, 12},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HostedBbs bbs;
    // Four archives of 104 KB in all: above both of the base allowances.
    std::string big;
    for (int i = 0; i < 90000; ++i) big.push_back(static_cast<char>(i * 7 % 256));
    WriteFile(bbs.DriveC() / "FILES/COMM/BIG.ZIP", big);
    const Zips zips = ZipsOfTheFirstArea(bbs);
    ASSERT_EQ(zips.files.size(), 4u);
    ASSERT_GT(zips.bytes, 70000u);
    const fs::path dropFile = bbs.Host() / c.dropName;
    const std::string hostText = Lines(c.dropLines, "\r\n");
    WriteFile(dropFile, hostText);
    std::vector<std::string> arguments = {"--dropfile", dropFile.string()};
    if (c.hostRatios) arguments.push_back("--host-ratios");
    arguments.push_back(bbs.Door().string());

    BridgeRun run({c.line, 0, arguments});
    ASSERT_TRUE(run.HasCaller()) << "the bridge did not connect";
    std::uint16_t downloads = 0;
    std::uint16_t kilobytes = 0;
    if (c.allowed) {
      DownloadAndLeave(run, zips, bbs.Root() / "downloads");
      downloads = static_cast<std::uint16_t>(zips.files.size());
      kilobytes = static_cast<std::uint16_t>(zips.bytes / 1000);
    } else {
      EXPECT_FALSE(SelectTheZipsAndAsk(run));
      EXPECT_TRUE(run.Caller().Screen().Shows("upload something")) << run.Caller().Screen().Dump();
      ASSERT_TRUE(run.WaitForCaller("Press <ENTER> to continue."));
      run.Caller().Type("\r");
      ASSERT_TRUE(run.WaitForCaller("SELECT THINGS TO DO:")) << run.Caller().Screen().Dump();
      run.Caller().Type("7");
      EXPECT_EQ(run.WaitForExit(), 0);
    }
    EXPECT_FALSE(fs::is_symlink(bbs.Door() / "COM1"));

    // The door counted from the counters it was given: the host's, or none
    // downloaded and the most uploads where the host decides.
    const std::string record = FileBytes(bbs.DriveC() / "BBS/EXITINFO.BBS");
    ASSERT_GE(record.size(), 454u);
    EXPECT_EQ(WordAt(record, 379), (c.hostRatios ? 0 : c.hostDownloads) + downloads);
    EXPECT_EQ(WordAt(record, 383), kilobytes);
    EXPECT_EQ(WordAt(record, 377), c.hostRatios ? 65535 : 0);

    // What goes back: DOOR32.SYS nothing; DOOR.SYS the downloads and
    // today's kilobytes raised by exactly what moved.
    std::vector<std::string> expected = c.dropLines;
    if (std::string(c.dropName) == "DOOR.SYS") {
      expected[28] = std::to_string(c.hostDownloads + downloads);
      expected[29] = std::to_string(7 + kilobytes);
    }
    EXPECT_EQ(FileBytes(dropFile), Lines(expected, "\r\n"));
  }
}

}  // namespace
}  // namespace taviron::bridge_test
