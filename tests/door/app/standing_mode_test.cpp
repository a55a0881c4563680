// The standing failure mode across the main menu's items, in whole sessions
// of the door: a download check with files selected leaves FlagAndContinue
// standing, and the next loading of the areas puts GeneralError back.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/app/door.h"
#include "tests/support/area_fixtures.h"
#include "tests/support/bbs_fixtures.h"
#include "tests/support/transfer_fixtures.h"

namespace taviron::app {
namespace {

const std::string kErrorLine =
    "ERROR TAVIRON:   Unrecognizable Error  was located in  either BBS files,";
const std::string kNormalEnd = "Session Ended successfully!";
const std::string kConfirmation = "to Logoff after Download!";

std::vector<fake::InputStep> operator+(std::vector<fake::InputStep> a,
                                       const std::vector<fake::InputStep>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The caller chooses item 1, area 1 and the file A.ZIP, and is back in the menu.
std::vector<fake::InputStep> SelectAZip() {
  return fake::TypedByCaller("1") + fake::TypedByCaller("1\r") + fake::TypedByCaller("A.ZIP\r") +
         fake::TypedByCaller("\r") + fake::TypedByCaller("\r\r");
}

struct StandingCase {
  const char* name;
  std::vector<fake::InputStep> steps;
  const char* spoiled;  // made unreadable when the confirmation first shows
  std::string firstRowAtTheEnd;
  bool transferRan;
  bool emptyTableShown;  // "Found 0 areas!" sent to the caller
};

TEST(StandingFailureMode, LastsFromADownloadCheckUntilTheNextLoadingOfTheAreas) {
  const StandingCase cases[] = {
      {"counters after a check with files: passed over",
       SelectAZip() + fake::TypedByCaller("2\r") + fake::TypedByCaller("\r\r\r7"),
       "C:\\BBS\\EXITINFO.BBS", kNormalEnd, true, false},
      {"counters when only uploading: the error screen",
       fake::TypedByCaller("2\r") + fake::TypedByCaller("\r\r\r7"), "C:\\BBS\\EXITINFO.BBS",
       kErrorLine, true, false},
      // The first loading after the check runs under its FlagAndContinue and
      // ends it: the loading after that fails under GeneralError.
      {"areas after a check: an empty table, then the error screen",
       SelectAZip() + fake::TypedByCaller("2a") + fake::TypedByCaller("1\r\r\r") +
           fake::TypedByCaller("6A.ZIP\r\r\r\r\r7"),
       "C:\\BBS\\FLSEARCH.BBS", kErrorLine, false, true},
  };
  for (const StandingCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakeMachine m;
    fixtures::PutBbs(m);
    m.files.MakeDirectory(fixtures::kWorkDir);
    m.files.MakeDirectory(fixtures::kBiModemDir);
    m.files.Put(fixtures::kAreaFile, fixtures::FlsearchFile(fixtures::OpenAreas(1)));
    m.files.Put(fixtures::kLimitsPath, fixtures::LimitsFile({{10, 0, 0}}));
    m.files.Put("C:\\FILES\\A.ZIP", std::string(5000, 'a'));
    bool spoiled = false;
    m.clock.onWait = [&] {
      for (int row = 1; row <= 25 && !spoiled; ++row) {
        if (m.screen.RowText(row).find(kConfirmation) == std::string::npos) continue;
        m.files.MakeUnreadable(c.spoiled);
        spoiled = true;
      }
    };
    m.clock.Script(c.steps);
    RunTaviron(m.platform);

    EXPECT_TRUE(spoiled);
    EXPECT_EQ(m.screen.RowText(1).substr(0, 72).find(c.firstRowAtTheEnd), 0u)
        << m.screen.RowText(1);
    EXPECT_EQ(m.shell.commands.size(), c.transferRan ? 1u : 0u);
    EXPECT_EQ(m.line.sent.find("Found 0 areas!") != std::string::npos, c.emptyTableShown);
  }
}

}  // namespace
}  // namespace taviron::app
