// The download check on the fake machine: the listing, the refusals, the
// estimate, and the confirmation and its keys.
#include "door/transfer/admission.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/bbs_fixtures.h"
#include "tests/support/transfer_fixtures.h"

namespace taviron::transfer {
namespace {

// What the caller receives for the confirmation, byte for byte. The plain 33 is colour 6 and the
// bright 31 is colour 12, which the first test also checks on the local screen.
const std::string kConfirmation =
    "\r\n\r"  // an empty line
    "\x1b[33;40m"
    "Press "
    "\x1b[31;40;1m"
    "<ENTER> "
    "\x1b[33;40m"
    "to continue, "
    "\x1b[31;40;1m"
    "<A> "
    "\x1b[33;40m"
    "to abort, or "
    "\x1b[31;40;1m"
    "<!> "
    "\x1b[33;40m"
    "to Logoff after Download!\r"  // a completed line
    "\r\n\r";

// The same prompt as it stands on the local screen, where the colours are attributes and not text.
const std::string kConfirmationText =
    "Press <ENTER> to continue, <A> to abort, or <!> to Logoff after Download!";

// Only the blanks that fill a row at its end are cut. Leading blanks stay, because they belong to
// the right-aligned numbers.
std::string Trimmed(std::string row) {
  while (!row.empty() && row.back() == ' ') row.pop_back();
  return row;
}

class Admission : public ::testing::Test {
 protected:
  std::string Row(int row) { return Trimmed(bench.m.screen.RowText(row)); }
  // Returns the first row with exactly this text, or 0, which is no row number as rows count from
  // 1. Row 25 is left out because it holds the status line.
  int RowOf(const std::string& text) {
    for (int row = 1; row <= 24; ++row)
      if (Row(row) == text) return row;
    return 0;
  }
  fixtures::TransferFixture bench;
};

TEST_F(Admission, ListsSizesTotalsAndTheEstimateThenAborts) {
  bench.PutAreaFile("GAME.ZIP", 1500);
  bench.Select({"game.zip"});
  bench.m.clock.Script({{.line = "a"}});
  bench.s.statusLayout = StatusLayout::HotKeys;
  // Old text is put on row 20 so that the empty row found there later proves that the screen was
  // cleared.
  bench.m.screen.MoveCursor(20, 1);
  bench.m.screen.Print("what the menu left");
  bench.s.readErrorFlag = true;  // a failure passed over before the check

  CheckDownloadAdmission(bench.s);

  EXPECT_EQ(bench.m.line.sent,
            "\x1b[33;40;1m"                                    // SetColour 6, 0
            "\x1b[2J\r"                                        // clear, a completed line
            "\x1b[1;1H"                                        // PrintAt(1, 1, "")
            "\x1b[33;40;1m"                                    // SetColour 14, 0
            "\x1b[1;1HChecking Ratios and Flags...\r\n\r"      // heading
            "\r\n\r"                                           // an empty line
            "\x1b[33;40;1mGAME.ZIP       "                     // name field
            "\x1b[34;40;1m         1500\r\n\r"                 // size field
            "\x1b[33;40;1m-------------- -------------\r\n\r"  // rule
            "\x1b[31;40;1m             1 "                     // matched files
            "          1.5\r\r\n\r"                            // total KB
            "\x1b[33;40;1m\r\n\rThe download will take:   "    // 1.5 KB at 2400 bps
            "\x1b[31;40;1m00:00:07\x1b[33;40;1m...\r\n\r" +
                kConfirmation);

  // The listing fixes the rows: heading on 1, files from 3, then the rule, the total, an empty
  // row, the estimate and the confirmation. One file puts the confirmation on row 8, and each
  // further file moves it down by one.
  EXPECT_EQ(Row(1), "Checking Ratios and Flags...");
  EXPECT_EQ(Row(2), "");
  EXPECT_EQ(Row(3), "GAME.ZIP                1500");
  EXPECT_EQ(Row(4), "-------------- -------------");
  EXPECT_EQ(Row(5), "             1           1.5");
  EXPECT_EQ(Row(6), "");
  EXPECT_EQ(Row(7), "The download will take:   00:00:07...");
  EXPECT_EQ(Row(8), kConfirmationText);
  EXPECT_EQ(Row(20), "");
  // The status line must survive the clearing of the screen.
  EXPECT_EQ(Row(25).substr(0, 28), " <F1 = Toggle Status Border>");
  auto& screen = bench.m.screen;
  // Local colours are PC numbers and the caller gets ANSI codes: 14 is bright 33, 9 is bright 34,
  // 12 is bright 31 and 6 is plain 33.
  EXPECT_EQ(screen.At(3, 1).foreground, 14);
  EXPECT_EQ(screen.At(3, 28).foreground, 9);
  EXPECT_EQ(screen.At(5, 14).foreground, 12);
  EXPECT_EQ(screen.At(7, 1).foreground, 14);
  EXPECT_EQ(screen.At(7, 27).foreground, 12);
  EXPECT_EQ(screen.At(7, 35).foreground, 14);
  EXPECT_EQ(screen.At(8, 1).foreground, 6);
  EXPECT_EQ(screen.At(8, 7).foreground, 12);
  EXPECT_EQ(screen.At(8, 15).foreground, 6);

  EXPECT_TRUE(bench.m.shell.commands.empty());
  // An abort leaves the selection as it was.
  EXPECT_EQ(bench.s.downloads.count, 1);
  // Failures are passed over from the reading of LIMITS.BBS on, and the
  // check goes on with the flag clear.
  EXPECT_EQ(bench.s.failureMode, FailureMode::FlagAndContinue);
  EXPECT_FALSE(bench.s.readErrorFlag);
}

TEST_F(Admission, NothingSelectedGoesStraightToTheConfirmation) {
  bench.m.clock.Script({{.line = "\r"}});
  CheckDownloadAdmission(bench.s);
  // With no entries there is no listing, total or estimate, only the cleared screen and the
  // prompt.
  EXPECT_EQ(bench.m.line.sent, "\x1b[33;40;1m\x1b[2J\r\x1b[1;1H" + kConfirmation +
                                   "\x1b[31;40;1m\r\n\rStart BiModem at your side now...\r\n\r");
  EXPECT_EQ(Row(1), kConfirmationText);
  // Without a selection the program starts with no /U and no list file.
  EXPECT_EQ(bench.m.shell.commands, (std::vector<std::string>{"C:\\BIMODEM\\BIMODEM"}));
  EXPECT_EQ(bench.s.failureMode, FailureMode::GeneralError);
}

TEST_F(Admission, AStarEntryListsEveryMatchAndCountsOnceInTheFileRule) {
  for (const char* name : {"A.TXT", "B.TXT", "C.TXT", "D.TXT", "E.TXT"})
    bench.PutAreaFile(name, 100);
  // A sixth file that the pattern must not match. It would show as a count of 6 and a total of .6.
  bench.PutAreaFile("F.ZIP", 100);
  bench.s.caller.downloads = 2;  // 2 + 1 entry is 3, still allowed; 2 + 5 would not be
  bench.Select({"*.txt"});
  bench.m.clock.Script({{.line = "a"}});
  CheckDownloadAdmission(bench.s);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(Row(3 + i),
              std::string(1, static_cast<char>('A' + i)) + ".TXT                    100");
  }
  // Five files of 100 bytes are 500 bytes, shown as .5 without a leading zero. The files take rows
  // 3 to 7 and the rule row 8, so the total is on 9 and the confirmation on 12.
  EXPECT_EQ(Row(9), "             5            .5");
  EXPECT_EQ(RowOf(kConfirmationText), 12);
}

TEST_F(Admission, AnEntryWhoseFileHasGoneListsNothingButCountsAsAnEntry) {
  bench.PutAreaFile("KEPT.ZIP", 2000);
  // The entry without a file comes first, so the listing must go on past it to the one that
  // exists.
  bench.Select({"gone.zip", "kept.zip"});
  bench.m.clock.Script({{.line = "a"}});
  CheckDownloadAdmission(bench.s);
  EXPECT_EQ(Row(3), "KEPT.ZIP                2000");
  // One file matched and 2000 bytes are 2 KB. The entry without a file adds to neither number.
  EXPECT_EQ(Row(5), "             1             2");
  // A backslash would mean that a directory path had been sent to the caller.
  EXPECT_EQ(bench.m.line.sent.find("\\"), std::string::npos);

  // The same entry still counts in the file rule: 2 + 2 entries is above 3.
  fixtures::TransferFixture second;
  second.PutAreaFile("KEPT.ZIP", 2000);
  second.s.caller.downloads = 2;
  second.Select({"gone.zip", "kept.zip"});
  // Enter acknowledges the expected refusal.
  second.m.clock.Script({{.line = "\r"}});
  CheckDownloadAdmission(second.s);
  // One file row, the rule and the total take rows 3 to 5, so the refusal starts on 6.
  EXPECT_EQ(Trimmed(second.m.screen.RowText(6)), "You have downloaded too many files to be abled");
}

TEST_F(Admission, SmallSizesAddUpInThousandBytes) {
  bench.PutAreaFile("ONE.BYT", 1);
  bench.PutAreaFile("HALF.ZIP", 500);
  bench.PutAreaFile("MORE.ZIP", 1500);
  bench.Select({"one.byt"});
  bench.m.clock.Script({{.line = "a"}});
  CheckDownloadAdmission(bench.s);
  // A single byte is still shown, as .001, so the total is not rounded to whole KB.
  EXPECT_EQ(Row(5), "             1          .001");

  fixtures::TransferFixture two;
  // 500 and 1500 bytes make exactly 2 KB. Dropping the fraction of each file first would give 1.
  two.PutAreaFile("HALF.ZIP", 500);
  two.PutAreaFile("MORE.ZIP", 1500);
  two.Select({"half.zip", "more.zip"});
  two.m.clock.Script({{.line = "a"}});
  CheckDownloadAdmission(two.s);
  EXPECT_EQ(Trimmed(two.m.screen.RowText(6)), "             2             2");
}

// One download of a single file under changed conditions. An empty message means that the check
// must reach the confirmation.
struct RefusalCase {
  const char* what;
  std::size_t bytes;
  void (*setUp)(fixtures::TransferFixture&);
  std::vector<std::string> message;  // empty: no refusal
};

void PrintTo(const RefusalCase& c, std::ostream* out) {
  *out << c.what;
}

class Refusals : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(Refusals, ShowTheFirstRuleThatRefuses) {
  const RefusalCase& c = GetParam();
  fixtures::TransferFixture bench;
  bench.PutAreaFile("FILE.ZIP", c.bytes);
  bench.Select({"file.zip"});
  // The changes are made after the file is stored and selected, so a row can override what the
  // fixture set. A null pointer leaves the fixture's values alone.
  if (c.setUp) c.setUp(bench);
  // Enter acknowledges a refusal; "a" then would abort a confirmation.
  bench.m.clock.Script({{.line = c.message.empty() ? "a" : "\r"}});
  CheckDownloadAdmission(bench.s);

  const std::string& sent = bench.m.line.sent;
  if (c.message.empty()) {
    EXPECT_NE(sent.find(kConfirmation), std::string::npos);
    return;
  }
  // Builds the refusal as the caller receives it: the message lines in bright red, then the prompt
  // in colour 6.
  std::string expected = "\x1b[31;40;1m";
  for (const auto& line : c.message) expected += line + "\r\n\r";
  expected += "\x1b[33;40mPress <ENTER> to continue.\r\n\r";
  // Must come before the subtraction below, which would wrap around if less had been sent than
  // expected.
  ASSERT_GE(sent.size(), expected.size());
  // Only the end of the output is compared. This also shows that nothing follows the refusal, so
  // no second rule adds its message.
  EXPECT_EQ(sent.substr(sent.size() - expected.size()), expected);
  EXPECT_EQ(sent.find("to continue, "), std::string::npos) << "no confirmation";
  // Locally the message lines follow the total, then the prompt.
  const int first = 6;
  // The check always lists one file here, so the total is on row 5 and the message starts on row
  // 6.
  for (std::size_t i = 0; i < c.message.size(); ++i) {
    EXPECT_EQ(Trimmed(bench.m.screen.RowText(first + static_cast<int>(i))), c.message[i]);
  }
  EXPECT_EQ(Trimmed(bench.m.screen.RowText(first + static_cast<int>(c.message.size()))),
            "Press <ENTER> to continue.");
  EXPECT_TRUE(bench.m.shell.commands.empty());
}

// These texts are compared byte for byte with the output, so a change of wording has to be made
// here and in the program together.
const std::vector<std::string> kDaily = {"You are NOT allowed to download that much today!"};
const std::vector<std::string> kKB = {"Your Upload/Download Ratio in KiloBytes is much",
                                      "too high for you right now, upload something",
                                      "and you'll be able download something!"};
const std::vector<std::string> kFiles = {"You have downloaded too many files to be abled",
                                         "to download these files. Reduce the number of",
                                         "files and you might come through."};
const std::vector<std::string> kTime = {"Sorry, but your time limit would be exceeded by",
                                        "doinf this file transfer."};

// Most rules have a row on each side of the limit. With no factors, 50 + 20.5 KB is refused and 50
// + 20 KB passes. Where two rules would refuse, the expected message fixes the order: daily limit,
// KB ratio, file ratio, time.
INSTANTIATE_TEST_SUITE_P(
    Rules, Refusals,
    ::testing::Values(
        RefusalCase{"20.5 KB over 50 with no factors", 20500,
                    [](auto& b) { b.s.caller.downloadKB = 50; }, kKB},
        RefusalCase{"20 KB over 50 with no factors",
                    20000,
                    [](auto& b) { b.s.caller.downloadKB = 50; },
                    {}},
        RefusalCase{"100.001 KB over 900 of 1000", 100001,
                    [](auto& b) {
                      // 900 + 100.001 KB is just above 1000. The uploads and the factor of 10 make
                      // room in the KB ratio, so only the daily rule can refuse.
                      b.s.caller.todayDownloadKB = 900;
                      b.s.caller.uploadKB = 100;
                      b.m.files.Put(fixtures::kLimitsPath, fixtures::LimitsFile({{0, 10, 0}}));
                    },
                    kDaily},
        RefusalCase{"100 KB over 900 of 1000",
                    100000,
                    [](auto& b) {
                      // Exactly 1000 KB passes. The factor is needed here, since without factors
                      // 100 KB would break the KB ratio.
                      b.s.caller.todayDownloadKB = 900;
                      b.s.caller.uploadKB = 100;
                      b.m.files.Put(fixtures::kLimitsPath, fixtures::LimitsFile({{0, 10, 0}}));
                    },
                    {}},
        RefusalCase{"daily limit before KB ratio", 90000,
                    [](auto& b) { b.s.caller.dailyLimitKB = 50; }, kDaily},
        RefusalCase{"KB ratio before file ratio", 90000, [](auto& b) { b.s.caller.downloads = 3; },
                    kKB},
        RefusalCase{"the level-20 factors for level 25",
                    80000,
                    [](auto& b) {
                      // Level 25 has no row of its own and takes the one for 20: 10 uploaded KB
                      // times 8 is just the 80 KB asked for. The rows for 10 and 30 have zero
                      // factors, so choosing either would not give that allowance.
                      b.s.caller.securityLevel = 25;
                      b.s.caller.uploadKB = 10;
                      b.m.files.Put(fixtures::kLimitsPath,
                                    fixtures::LimitsFile({{10, 0, 0}, {20, 8, 0}, {30, 0, 0}}));
                    },
                    {}},
        RefusalCase{"file ratio", 1000, [](auto& b) { b.s.caller.downloads = 3; }, kFiles},
        RefusalCase{"60 s with 1 minute left",
                    30000,
                    [](auto& b) {
                      // At this speed the estimate is 2 s a KB, so 30 KB take 60 s and just fit
                      // into the one minute left.
                      b.s.drop.lineSettings = "9600,N,8,1";
                      b.s.clock.minutesAllowed = 1;
                    },
                    {}},
        RefusalCase{"61 s with 1 minute left", 30500,
                    [](auto& b) {
                      // Half a KB more makes 61 s, one second too many.
                      b.s.drop.lineSettings = "9600,N,8,1";
                      b.s.clock.minutesAllowed = 1;
                    },
                    kTime},
        RefusalCase{"time is checked after the size rules", 30500,
                    [](auto& b) {
                      // The time would be exceeded as in the row before, but 3 downloads and one
                      // more entry are above the 3 allowed, and that rule speaks first.
                      b.s.drop.lineSettings = "9600,N,8,1";
                      b.s.clock.minutesAllowed = 1;
                      b.s.caller.downloads = 3;
                    },
                    kFiles}));

TEST_F(Admission, TheEstimateUsesTheFirstFiveCharactersOfTheSpeed) {
  bench.s.drop.lineSettings = "115200,N,8,1";  // 11520: 1.1 s a KB
  bench.PutAreaFile("BIG.ZIP", 60000);
  // 100 uploaded KB with a factor of 1 allow the 60 KB file, so the check gets as far as the
  // estimate.
  bench.s.caller.uploadKB = 100;
  bench.m.files.Put(fixtures::kLimitsPath, fixtures::LimitsFile({{0, 1, 0}}));
  bench.Select({"big.zip"});
  bench.m.clock.Script({{.line = "a"}});
  CheckDownloadAdmission(bench.s);
  // 60 KB at 1.1 s each are 66 s, shown as 1 minute and 6 seconds.
  EXPECT_EQ(Row(7), "The download will take:   00:01:06...");
}

TEST_F(Admission, TheConfirmationKeys) {
  struct Case {
    const char* what;
    std::vector<fake::InputStep> keys;
    bool runs;
    bool logoff;
  };
  // In the script, line is what the caller sends and keys is what is typed at the local keyboard.
  // Both must be obeyed.
  const std::vector<Case> cases = {
      {"Enter runs", {{.line = "\r"}}, true, false},
      {"! runs and asks for the logoff", {{.line = "!"}}, true, true},
      {"a capital A from the caller aborts", {{.line = "A"}}, false, true},
      {"a local a aborts", {{.keys = {"a"}}}, false, true},
      {"other keys wait on",
       {{.line = "x"}, {.keys = {" "}}, {.line = "\x1b"}, {.line = "\r"}},
       true,
       false},
  };
  for (const auto& c : cases) {
    fixtures::TransferFixture b;
    b.PutAreaFile("FILE.ZIP", 1000);
    b.Select({"file.zip"});
    // Starting with the flag set shows all three effects: Enter clears it, ! leaves it set, and an
    // abort does not touch it.
    b.s.logoffAfterDownload = true;
    b.m.clock.Script(c.keys);
    CheckDownloadAdmission(b.s);
    EXPECT_EQ(b.m.shell.commands.size(), c.runs ? 1u : 0u) << c.what;
    EXPECT_EQ(b.s.logoffAfterDownload, c.logoff) << c.what;
    // An empty script proves that the keys without a meaning were read and passed over before
    // Enter was taken.
    EXPECT_TRUE(b.m.clock.script.empty()) << c.what;
  }
}

TEST_F(Admission, TheSysopsHotKeysWorkAtTheConfirmation) {
  bench.s.statusLayout = StatusLayout::HotKeys;
  // F1 is handled inside the wait, which then goes on to Alt-H. With nothing selected, the check
  // goes straight to this prompt.
  bench.m.clock.Script({{.keys = {fake::kF1}}, {.keys = {fake::kAltH}}});
  try {
    CheckDownloadAdmission(bench.s);
    FAIL() << "Alt-H did not end the session";
  } catch (const SessionEnded& ended) {
    EXPECT_EQ(ended.reason, EndReason::SysopHangUp);
  }
  // The layout changed before the session ended, so both keys took effect, and the end of the
  // session left no transfer started.
  EXPECT_EQ(bench.s.statusLayout, StatusLayout::Counters);
  EXPECT_TRUE(bench.m.shell.commands.empty());
}

}  // namespace
}  // namespace taviron::transfer
