// The sysop's log names each mistake of a node with what the door tried and
// why: the start-up files behind an error screen, and the mistakes the door
// passes over without a word to the caller.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/areas/area_lines.h"
#include "door/areas/area_table.h"
#include "door/control/door_runner.h"
#include "door/services/yell.h"
#include "door/transfer/admission.h"
#include "door/transfer/bimodem_run.h"
#include "tests/support/bbs_fixtures.h"
#include "tests/support/transfer_fixtures.h"

namespace taviron {
namespace {

using fixtures::Bbs;

// These constants hold the whole message on one line, as the log writes it, while the session
// tests compare only the first row on the screen. The reason follows in brackets.
constexpr char kCallerRecordScreen[] =
    "ERROR TAVIRON:   No EXITINFO.BBS was found, or ended because of error in the file!";
constexpr char kDropFileScreen[] =
    "ERROR TAVIRON:   No DORINFO<node number>.DEF was found or ended because of error in the "
    "file. Check the configuration file and correct the error on the Node line!";
constexpr char kConfigScreen[] =
    "ERROR TAVIRON:   No TAVIRON.CFG was found, or ended because of error in the file!";

// A case arranges an empty machine, so arrange must also put in place each file that the door
// reads before the mistake.
struct StartCase {
  const char* name;
  std::function<void(fake::FakeMachine&)> arrange;
  std::string line;
};

TEST(MistakeLog, AStartUpErrorScreensLineSaysWhatWasTried) {
  const StartCase cases[] = {
      {"no TAVIRON.CFG", [](fake::FakeMachine&) {},
       std::string(kConfigScreen) + " (TAVIRON.CFG: No such file or directory)"},
      {"TAVIRON.CFG of eight values",
       [](fake::FakeMachine& m) {
         auto lines = fixtures::ConfigLines();
         // Leaves eight of the nine values, so reading stops at the ninth.
         lines.pop_back();
         m.files.Put(fixtures::kConfigPath, fixtures::DosText(lines));
       },
       std::string(kConfigScreen) + " (TAVIRON.CFG: ends before its ninth value)"},
      {"SystemDir names no directory",
       [](fake::FakeMachine& m) {
         Bbs bbs;
         fixtures::PutBbs(m, bbs);
         // The fixture has already laid out a sound node. Only the configuration is rewritten, so
         // the path in the log is the new directory joined to the file name.
         bbs.config.systemDir = "C:\\NOSUCH";
         fixtures::PutConfig(m, bbs.config);
       },
       std::string(kCallerRecordScreen) + " (C:\\NOSUCH\\EXITINFO.BBS: No such file or directory)"},
      {"EXITINFO.BBS unreadable",
       [](fake::FakeMachine& m) {
         fixtures::PutBbs(m);
         m.files.MakeUnreadable(fixtures::kExitInfoPath);
       },
       std::string(kCallerRecordScreen) + " (C:\\BBS\\EXITINFO.BBS: Permission denied)"},
      {"EXITINFO.BBS cut short",
       [](fake::FakeMachine& m) {
         Bbs bbs;
         // Shorter than the 453 bytes of a caller record. The log gives both numbers.
         bbs.caller.length = 400;
         fixtures::PutBbs(m, bbs);
       },
       std::string(kCallerRecordScreen) +
           " (C:\\BBS\\EXITINFO.BBS: 400 bytes, a caller record holds 453 or more)"},
      {"a name longer than its field",
       [](fake::FakeMachine& m) {
         fixtures::PutBbs(m);
         std::string record = fixtures::ExitInfoBytes();
         // The length byte claims 36 characters in a field of 35. Using at() makes a wrong offset
         // in the fixture throw instead of writing outside the record.
         record.at(fixtures::exitinfo::kNameLength) = 36;
         m.files.Put(fixtures::kExitInfoPath, record);
       },
       std::string(kCallerRecordScreen) +
           " (C:\\BBS\\EXITINFO.BBS: the text at byte 241 is 36 characters long, its field 35)"},
      {"no drop file for the node",
       [](fake::FakeMachine& m) {
         Bbs bbs;
         fixtures::PutBbs(m, bbs);
         // The fixture wrote the drop file for the node's earlier number, so the door now looks
         // for DORINFO3.DEF and does not find it.
         bbs.config.nodeNumber = "3";
         fixtures::PutConfig(m, bbs.config);
       },
       std::string(kDropFileScreen) + " (C:\\BBS\\DORINFO3.DEF: No such file or directory)"},
      {"a drop file of five lines",
       [](fake::FakeMachine& m) {
         Bbs bbs;
         bbs.drop.lineCount = 5;
         fixtures::PutBbs(m, bbs);
       },
       std::string(kDropFileScreen) + " (C:\\BBS\\DORINFO1.DEF: 5 lines, a drop file holds 12 "
                                      "or more)"},
      {"a speed line without BAUD",
       [](fake::FakeMachine& m) {
         Bbs bbs;
         // A number alone is not enough: the speed must be followed by " BAUD". The log quotes the
         // text it found.
         bbs.drop.speedLine = "24";
         fixtures::PutBbs(m, bbs);
       },
       std::string(kDropFileScreen) + " (C:\\BBS\\DORINFO1.DEF: line 5, the speed, \"24\" is no "
                                      "speed followed by \" BAUD\")"},
      {"minutes out of range",
       [](fake::FakeMachine& m) {
         Bbs bbs;
         // Above 32767, the largest value of the signed 16-bit range that the log line names.
         bbs.drop.minutes = "40000";
         fixtures::PutBbs(m, bbs);
       },
       std::string(kDropFileScreen) + " (C:\\BBS\\DORINFO1.DEF: line 12, the minutes, \"40000\" "
                                      "is no number from -32768 to 32767)"},
  };
  for (const StartCase& c : cases) {
    SCOPED_TRACE(c.name);
    fake::FakeMachine m;
    c.arrange(m);
    // The empty parts have no menu, which none of these cases reaches. The ASSERT stops the whole
    // loop at the first case that throws, and the trace above names it.
    ASSERT_NO_THROW(control::RunDoor(m.platform, {}));
    // The complete log in order: the mistake first, then the end of the session. An extra line
    // fails as well.
    EXPECT_EQ(m.log.lines, (std::vector<std::string>{c.line, "Session ended: after an error"}));
  }
}

struct PassedOverCase {
  const char* name;
  // Both makes the mistake and calls the door function that meets it, since these mistakes need no
  // whole session.
  std::function<void(fixtures::TransferFixture&)> act;
  std::string line;
};

TEST(MistakeLog, AMistakeTheDoorPassesOverIsLoggedWithItsPath) {
  const PassedOverCase cases[] = {
      {"no FLSEARCH.BBS",
       [](fixtures::TransferFixture& b) {
         b.m.files.Remove("C:\\BBS\\FLSEARCH.BBS");
         areas::LoadAreaTable(b.s);
       },
       "FLSEARCH.BBS could not be read: the caller is offered no file areas "
       "(C:\\BBS\\FLSEARCH.BBS: No such file or directory)"},
      {"no LIMITS.BBS",
       [](fixtures::TransferFixture& b) {
         b.m.files.Remove(fixtures::kLimitsPath);
         transfer::CallersRatioFactors(b.s);
       },
       "LIMITS.BBS could not be read: downloads are checked without ratio factors "
       "(C:\\BBS\\LIMITS.BBS: No such file or directory)"},
      {"an area whose directory is missing",
       [](fixtures::TransferFixture& b) {
         FileArea area;
         area.name = "Games";
         // The blanks around the path are deliberate: the log line must show it without them.
         area.path = " C:\\NOSUCH ";
         areas::NoteEmptySearch(b.s, area);
       },
       "The directory of the area \"Games\" is missing: its files cannot be offered "
       "(C:\\NOSUCH: no such directory)"},
      {"yell hours that are not hh:mm",
       [](fixtures::TransferFixture& b) {
         // One digit short of hh:mm. The closing hour stays valid, yet the log line quotes both.
         b.s.config.yellStart = "8:00";
         b.m.clock.Script({{.line = "\r"}});
         services::YellToSysop(b.s);
       },
       "The yell hours \"8:00\" to \"22:00\" are not hh:mm: the yell is quiet or loud by a wrong "
       "hour (TAVIRON.CFG, values 8 and 9)"},
  };
  for (const PassedOverCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::TransferFixture bench;
    // Sound hours are set before each case, so the yell mistake appears only in the case that
    // spoils one of them.
    bench.s.config.yellStart = "08:00";
    bench.s.config.yellEnd = "22:00";
    c.act(bench);
    // One line exactly: the mistake is neither missed nor logged twice.
    EXPECT_EQ(bench.m.log.lines, std::vector<std::string>{c.line});
  }
}

// The three mistakes of a transfer run, each beside the two that did not
// happen: a run that goes well logs only its tally.
TEST(MistakeLog, ATransferRunSaysWhatStoppedIt) {
  struct RunCase {
    const char* name;
    std::function<void(fixtures::TransferFixture&)> arrange;
    std::vector<std::string> lines;
  };
  // Ends the log in every case, even when nothing could be run. All its counts are 0 because no
  // case moves a file.
  const std::string tally =
      "Transfer: sent 0 files, 0 KB; received 0 files, 0 KB; 0 minutes charged";
  // Stands in for a program that ran: it changes the transfer log, so the run does not count as
  // having left it alone. The text is no record of a transfer, so the tally stays at 0.
  const auto appendsALine = [](fixtures::TransferFixture& b) {
    // The lambda keeps a reference to the fixture, which must therefore outlive the run. In the
    // loop below both belong to the same pass.
    b.m.shell.program = [&b](const std::string&) {
      b.m.files.Put(fixtures::kBiModemLog, fixtures::LogText({"a line of the run"}));
    };
  };
  // A missing program brings two mistakes, because a program that never started cannot change its
  // log either. A program that starts and writes nothing brings only the second.
  const RunCase cases[] = {
      {"a run that writes its log", appendsALine, {tally}},
      {"no transfer program",
       [](fixtures::TransferFixture&) {},
       {"The transfer program could not be run: nothing was moved (C:\\BIMODEM\\BIMODEM: No such "
        "file or directory)",
        "The transfer log did not change during the run: nothing is counted "
        "(C:\\BIMODEM\\BIMODEM.LOG: No such file or directory)",
        tally}},
      {"a program that leaves its log alone",
       [](fixtures::TransferFixture& b) { b.m.shell.program = [](const std::string&) {}; },
       {"The transfer log did not change during the run: nothing is counted "
        "(C:\\BIMODEM\\BIMODEM.LOG: No such file or directory)",
        tally}},
      {"a work directory that cannot take the list",
       [&](fixtures::TransferFixture& b) {
         // Keeps the log mistake out of this case, so the unwritable list is the only one
         // reported.
         appendsALine(b);
         b.s.config.workDir = "C:\\NOWORK";
       },
       {"The transfer list could not be written: no file is sent (C:\\NOWORK\\TRLIST.TMP: "
        "Permission denied)",
        tally}},
  };
  for (const RunCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::TransferFixture bench;
    bench.s.failureMode = FailureMode::FlagAndContinue;  // as the check leaves it
    // Selects a file before the case is arranged, so there is a list to write when the work
    // directory is spoiled.
    bench.Select({"game.zip"});
    c.arrange(bench);
    transfer::RunBiModemTransfer(bench.s);
    EXPECT_EQ(bench.m.log.lines, c.lines);
  }
}

// What the log says takes nothing from the caller's side: a node with the
// mistake sends the caller the same bytes as a node without it whose outcome
// is the same, and only the log differs.
TEST(MistakeLog, TheCallerGetsTheSameBytesAsFromASoundNodeWithTheSameOutcome) {
  // Two fixtures go through the same act. One has the mistake, and the other reaches the same
  // outcome without it.
  struct PairCase {
    const char* name;
    std::function<void(fixtures::TransferFixture&)> broken;
    std::function<void(fixtures::TransferFixture&)> sound;
    std::function<void(fixtures::TransferFixture&)> act;
  };
  const auto run = [](fixtures::TransferFixture& b) {
    b.s.failureMode = FailureMode::FlagAndContinue;  // as the check leaves it
    b.Select({"game.zip"});
    transfer::RunBiModemTransfer(b.s);
  };
  // An empty FLSEARCH.BBS offers no areas, just as a missing one does. The second pair needs no
  // change on its broken side, since a fresh fixture has no transfer program to run.
  const PairCase cases[] = {
      {"no FLSEARCH.BBS, or one without areas",
       [](fixtures::TransferFixture& b) { b.m.files.Remove("C:\\BBS\\FLSEARCH.BBS"); },
       [](fixtures::TransferFixture& b) { b.m.files.Put("C:\\BBS\\FLSEARCH.BBS", ""); },
       [](fixtures::TransferFixture& b) { areas::LoadAreasWithMessages(b.s); }},
      {"no transfer program, or one that moves nothing", [](fixtures::TransferFixture&) {},
       [](fixtures::TransferFixture& b) { b.m.shell.program = [](const std::string&) {}; }, run},
  };
  for (const PairCase& c : cases) {
    SCOPED_TRACE(c.name);
    fixtures::TransferFixture broken;
    c.broken(broken);
    c.act(broken);
    fixtures::TransferFixture sound;
    c.sound(sound);
    c.act(sound);
    // Without this check, two sessions that sent nothing at all would count as equal.
    EXPECT_FALSE(broken.m.line.sent.empty());
    EXPECT_EQ(broken.m.line.sent, sound.m.line.sent);
    // Compares the number of lines and not their text. In the second pair both sides log the
    // unchanged transfer log and the tally, and the broken one adds that the program could not be
    // run: three lines against two.
    EXPECT_EQ(broken.m.log.lines.size(), sound.m.log.lines.size() + 1)
        << "the mistake adds one log line";
  }
}

}  // namespace
}  // namespace taviron
