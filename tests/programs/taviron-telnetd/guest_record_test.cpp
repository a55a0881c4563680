// The guide's start script for a board of its own, taken from
// docs/SYSOPS.md as it stands and run by the built adapter: each call is the
// guest of its node (the door shows the name and level written for it), and
// the counters the door wrote back at the end of the node's last call carry
// on into the next call's record.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "tests/programs/taviron-telnetd/adapter_run.h"
#include "tests/programs/taviron-telnetd/telnet_caller.h"
#include "tests/support/e2e/sample_bbs.h"

namespace taviron::telnetd_test {
namespace {

namespace fs = std::filesystem;
using e2e::SampleBbs;
using namespace std::chrono_literals;

// The guide's prepare-call.sh: the indented block that starts "#!/bin/sh"
// and names the script on its next line.
std::string GuideScript() {
  std::ifstream guide(fs::path(TAVIRON_SOURCE_DIR) / "docs/SYSOPS.md");
  std::string line, script;
  bool inside = false;
  while (std::getline(guide, line)) {
    if (!inside && line == "    #!/bin/sh") {
      std::string next;
      std::getline(guide, next);
      if (next.find("/srv/bbs/prepare-call.sh") == std::string::npos) continue;
      inside = true;
      script = "#!/bin/sh\n" + next.substr(4) + "\n";
    } else if (inside) {
      if (!line.starts_with("    ")) break;
      script += line.substr(4) + "\n";
    }
  }
  return script;
}

// Shows the statistics and waits for them; the screen is left on them.
void ShowStatistics(TelnetCaller& caller) {
  ASSERT_TRUE(caller.WaitFor("SELECT THINGS TO DO:")) << caller.Screen().Dump();
  caller.Type("5");
  ASSERT_TRUE(caller.WaitFor("Time Left Today")) << caller.Screen().Dump();
}

void BackToTheBbs(TelnetCaller& caller) {
  caller.Type("\r");
  ASSERT_TRUE(caller.WaitFor("SELECT THINGS TO DO:")) << caller.Screen().Dump();
  caller.Type("7");
  ASSERT_TRUE(caller.WaitForClose()) << caller.Screen().Dump();
}

TEST(GuestRecords, TheGuidesStartScriptMakesAGuestPerCallAndCarriesTheCounters) {
  const std::string script = GuideScript();
  ASSERT_NE(script.find("taviron-record"), std::string::npos) << script;
  SampleBbs node(SampleBbs::Mode::Remote);
  const fs::path prepare = node.Root() / "prepare-call.sh";
  std::ofstream(prepare) << script;
  fs::permissions(prepare, fs::perms::owner_all);
  // The installed commands by name, as the guide runs them.
  const std::string path = e2e::BuildDirectory().string() + ":" + std::getenv("PATH");
  ASSERT_EQ(::setenv("PATH", path.c_str(), 1), 0);
  const fs::path downloads = node.Root() / "caller-downloads";
  fs::create_directories(downloads);

  ListeningAdapter adapter({"--start", prepare.string(), node.Door().string()});
  {
    TelnetCaller caller(adapter.Port());
    caller.ReceiveInto(downloads);
    ShowStatistics(caller);
    // The sample's own record stands for the node's last call: 12 downloads.
    EXPECT_TRUE(caller.Screen().Shows("User name              : Guest 1"))
        << caller.Screen().Dump();
    EXPECT_TRUE(caller.Screen().Shows("Security Level         : 10 ")) << caller.Screen().Dump();
    EXPECT_TRUE(caller.Screen().Shows("Downloads in Times     : 12 ")) << caller.Screen().Dump();
    caller.Type("\r");
    ASSERT_TRUE(caller.WaitFor("SELECT THINGS TO DO:")) << caller.Screen().Dump();
    caller.Type("1");
    ASSERT_TRUE(caller.WaitFor("Select area to download from:")) << caller.Screen().Dump();
    ASSERT_TRUE(caller.TypesSlowly("1\r"));
    ASSERT_TRUE(caller.WaitFor("Press Enter on an empty line to save files."))
        << caller.Screen().Dump();
    ASSERT_TRUE(caller.TypesSlowly("readme.txt\r"));
    ASSERT_TRUE(caller.TypesSlowly("\r"));
    ASSERT_TRUE(caller.WaitFor("SELECT THINGS TO DO:")) << caller.Screen().Dump();
    caller.Type("2");
    ASSERT_TRUE(caller.WaitFor("to Logoff after Download!")) << caller.Screen().Dump();
    caller.Type("\r");
    // The download, then the door's turn for uploads, which this caller has none of.
    ASSERT_TRUE(caller.WaitUntil([&] { return caller.RunsEnded() >= 1; }, 120s))
        << caller.Screen().Dump();
    ASSERT_TRUE(caller.WaitFor("SELECT THINGS TO DO:")) << caller.Screen().Dump();
    EXPECT_EQ(caller.RunExitCodes().front(), 0);
    EXPECT_EQ(e2e::FileBytes(downloads / "README.TXT"), node.Read("FILES/COMM/README.TXT"));
    ShowStatistics(caller);
    EXPECT_TRUE(caller.Screen().Shows("Downloads in Times     : 13 ")) << caller.Screen().Dump();
    BackToTheBbs(caller);
  }
  {
    TelnetCaller caller(adapter.Port());
    ShowStatistics(caller);
    EXPECT_TRUE(caller.Screen().Shows("User name              : Guest 1"))
        << caller.Screen().Dump();
    EXPECT_TRUE(caller.Screen().Shows("Downloads in Times     : 13 ")) << caller.Screen().Dump();
    BackToTheBbs(caller);
  }
}

}  // namespace
}  // namespace taviron::telnetd_test
