// The built door's main menu and status line, as the sysop at the local
// terminal and a caller on COM1 see them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/e2e/line_session.h"
#include "tests/support/e2e/screen_checks.h"

namespace taviron::e2e {
namespace {

// PC colours used below.
constexpr int kBlack = 0;
constexpr int kGreen = 2;
constexpr int kCyan = 3;
constexpr int kRed = 4;
constexpr int kLightGrey = 7;
constexpr int kBrightGreen = 10;
constexpr int kBrightRed = 12;
constexpr int kYellow = 14;

// Both screens must be complete before a test body starts: the tests compare colours, byte counts
// and whole screen dumps, which a half-drawn menu would upset.
class RemoteMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(session_.WaitForCaller("Return to BBS")) << session_.Caller().Screen().Dump();
    ASSERT_TRUE(session_.WaitForLocal("Return to BBS")) << session_.Local().Dump();
    // The status line is awaited separately from the menu, because the F1 test takes this layout
    // as its starting point.
    ASSERT_TRUE(session_.WaitForLocal("Toggle Status Border")) << session_.Local().Dump();
  }

  // Declared before session_, which is constructed from it. Members are destroyed in reverse
  // order, so the session goes first while the board still exists.
  SampleBbs bbs_{SampleBbs::Mode::Remote};
  LineSession session_{bbs_, true};
};

TEST_F(RemoteMenu, ShowsTheSameMenuInTheSameColoursOnBothSides) {
  // One menu line as three separately coloured pieces: the digit stands at column 11 between
  // brackets at 10 and 12, and the text starts at column 14.
  struct Item {
    int row;
    const char* digit;
    const char* text;
  };
  const std::vector<Item> items = {{6, "1", "Select files from available file areas (DL)"},
                                   {8, "2", "Start BiModem transfers             (UL/DL)"},
                                   {10, "3", "Yell to SysOp"},
                                   {12, "4", "Help"},
                                   {14, "5", "Statistics"},
                                   {16, "6", "Locate a File"},
                                   {18, "7", "Return to BBS"}};
  const std::vector<const VtermScreen*> screens = {&session_.Local(), &session_.Caller().Screen()};
  for (const VtermScreen* screen : screens) {
    const bool local = screen == &session_.Local();
    SCOPED_TRACE(local ? "local screen" : "caller's screen");
    // The brackets come with "32;40" right after the heading's "32;40;1": an
    // ANSI terminal keeps bold on, so the caller sees them bright.
    const int bracketColour = local ? kGreen : kBrightGreen;
    // A heading that is not found becomes row 0, which no match on row 1 can equal, so the check
    // fails cleanly instead of reading an empty optional.
    EXPECT_EQ(screen->Find("Taviron Menu Program").value_or(Position{0, 0}).row, 1);
    // The row is compared with its own text, so only the colours can decide: black on cyan over
    // the full width, not just under the heading.
    EXPECT_TRUE(ShowsAt(*screen, 1, 1, screen->Row(1), kBlack, kCyan));
    EXPECT_TRUE(ShowsAt(*screen, 3, 29, "SELECT THINGS TO DO:", kBrightGreen, kBlack));
    for (const Item& item : items) {
      EXPECT_TRUE(ShowsAt(*screen, item.row, 10, "<", bracketColour, kBlack));
      EXPECT_TRUE(ShowsAt(*screen, item.row, 11, item.digit, kYellow, kBlack));
      EXPECT_TRUE(ShowsAt(*screen, item.row, 12, ">", bracketColour, kBlack));
      EXPECT_TRUE(ShowsAt(*screen, item.row, 14, item.text, kBrightRed, kBlack));
    }
  }
  const std::string& line = session_.Caller().Received();
  // The raw bytes show the drawing order that the finished screen hides: brackets go out first
  // with a blank between them, then a second pass in bold yellow puts the digits into column 11,
  // row 6, then row 8.
  EXPECT_NE(line.find("\x1b[32;40m\x1b[6;10H< >"), std::string::npos);
  EXPECT_NE(line.find("\x1b[33;40;1m\x1b[6;11H1\x1b[8;11H2"), std::string::npos);
}

TEST_F(RemoteMenu, StatusLineStaysOnLocalRow25AndF1CyclesItsLayouts) {
  // One piece of row 25 and the column, counted from 1, where it must start.
  struct Label {
    int column;
    std::string text;  // the label and the value after it
  };
  // The sample caller: 8 uploads of 420 KB, 12 downloads of 310 KB, level 50.
  const std::vector<std::vector<Label>> layouts = {
      {{1, "UpLoad Kb: 420"},
       {20, "DownLoad Kb: 310"},
       {41, "UpLoad Tms: 8"},
       {60, "Download Tms: 12"}},
      {{1, "Node: 1"},
       {11, "\u2502 B,P,DB,SB: 19200,N,8,1"},
       {37, "\u2502 Sec Level: 50 "},
       {57, "\u2502 COM1"},
       {65, "\u2502 Time:"}},
      {{1, "Martin Eklund"}, {36, "\u2502Vasteras, Sweden"}},
      {{1, " <F1 = Toggle Status Border> <Alt-H = Hang-up User, Return to BBS>"}},
  };
  // Taken before the first F1, so that later bytes or screen changes on the caller's side can be
  // told from the menu already sent.
  const std::string callerScreen = session_.Caller().Screen().Dump();
  const std::size_t bytesOnLine = session_.Caller().Received().size();
  // The last layout in the list is the one showing at the start. The first F1 therefore brings up
  // layouts[0], and the fourth returns to this one.
  EXPECT_TRUE(ShowsAt(session_.Local(), 25, 1, layouts.back().front().text, kBlack, kLightGrey));

  for (const std::vector<Label>& layout : layouts) {
    session_.TypeLocal(kLocalF1);
    // The row is drawn in pieces: wait for the whole layout.
    const auto shown = [&] {
      for (const Label& label : layout) {
        if (session_.Local().Text(25, label.column, CharacterCount(label.text)) != label.text) {
          return false;
        }
      }
      return true;
    };
    ASSERT_TRUE(session_.WaitUntil(shown)) << layout.front().text << "\n"
                                           << session_.Local().Dump();
    EXPECT_EQ(session_.Local().At(25, 1).background, kLightGrey);
  }
  // Values stand in red, labels in black.
  session_.TypeLocal(kLocalF1);
  ASSERT_TRUE(
      session_.WaitUntil([&] { return session_.Local().Text(25, 1, 14) == "UpLoad Kb: 420"; }));
  EXPECT_TRUE(ShowsAt(session_.Local(), 25, 1, "UpLoad Kb: ", kBlack, kLightGrey));
  // The label "UpLoad Kb: " is 11 characters long from column 1, so its value starts at column 12.
  EXPECT_TRUE(ShowsAt(session_.Local(), 25, 12, "420", kRed, kLightGrey));

  // Nothing of it went to the caller, whose screen did not change.
  EXPECT_EQ(session_.Caller().Received().size(), bytesOnLine);
  EXPECT_EQ(session_.Caller().Screen().Dump(), callerScreen);
  // This searches everything received since the session began, so it also covers the status line
  // drawn before the byte count was taken.
  for (const char* text : {"Toggle Status", "UpLoad Kb", "B,P,DB,SB", "Sec Level"}) {
    EXPECT_EQ(session_.Caller().Received().find(text), std::string::npos) << text;
  }
  EXPECT_EQ(session_.Caller().Screen().Row(25), std::string(80, ' '));
}

// Item 7 from either keyboard, and in local mode, where the line stays unused.
struct EndCase {
  const char* name;
  SampleBbs::Mode mode;
  // Chooses the keyboard that sends the 7. Only a remote case may set it, since in local mode the
  // door does not use the line.
  bool callerTypes;
};

// GoogleTest finds this overload by argument-dependent lookup and prints the case's name instead
// of the struct's raw bytes.
void PrintTo(const EndCase& end, std::ostream* out) {
  *out << end.name;
}

class SessionEnd : public ::testing::TestWithParam<EndCase> {};

TEST_P(SessionEnd, Item7EndsWithExitCode0AndTheFinalScreen) {
  const EndCase& end = GetParam();
  SampleBbs bbs(end.mode);
  LineSession session(bbs, true);
  ASSERT_TRUE(session.WaitForLocal("Return to BBS")) << session.Local().Dump();
  const bool remote = end.mode == SampleBbs::Mode::Remote;
  // In local mode nothing is ever drawn for the caller, so this wait could only time out.
  if (remote) {
    ASSERT_TRUE(session.WaitForCaller("Return to BBS"));
  }

  if (end.callerTypes) {
    session.Caller().Type("7");
  } else {
    session.TypeLocal("7");
  }
  // The exit code and both final screens are read only after the door has ended, when no more
  // output can change them.
  ASSERT_TRUE(session.WaitForEnd()) << session.Local().Dump();
  EXPECT_EQ(session.ExitCode(), 0);

  std::vector<const VtermScreen*> screens = {&session.Local()};
  if (remote) screens.push_back(&session.Caller().Screen());
  for (const VtermScreen* screen : screens) {
    SCOPED_TRACE(screen == &session.Local() ? "local screen" : "caller's screen");
    EXPECT_TRUE(ShowsAt(*screen, 1, 1, "Session Ended successfully!", kBrightGreen, kBlack));
    EXPECT_TRUE(ShowsAt(*screen, 2, 1, "Returning to BBS..............................",
                        kBrightGreen, kBlack));
    // The end text fills only rows 1 and 2, so a menu item still showing would mean the screen was
    // not cleared first.
    EXPECT_FALSE(screen->Shows("Yell to SysOp")) << screen->Dump();
  }
  if (!remote) {
    EXPECT_EQ(session.Caller().Received(), "");
  }
}

INSTANTIATE_TEST_SUITE_P(Door, SessionEnd,
                         ::testing::Values(EndCase{"CallerTypes7", SampleBbs::Mode::Remote, true},
                                           EndCase{"SysopTypes7", SampleBbs::Mode::Remote, false},
                                           EndCase{"LocalSession", SampleBbs::Mode::Local, false}),
                         [](const ::testing::TestParamInfo<EndCase>& info) {
                           // The name becomes part of the test's full name, so it may hold only
                           // letters, digits and underscores and must differ between cases.
                           return info.param.name;
                         });

TEST(DoorStartUp, MissingConfigurationLeavesTheErrorOnTheLocalTerminal) {
  SampleBbs bbs(SampleBbs::Mode::Remote);
  // Removed before the session is constructed, so the door cannot read it at start-up.
  std::filesystem::remove(bbs.Door() / "TAVIRON.CFG");
  LineSession session(bbs, true);
  ASSERT_TRUE(session.WaitForEnd()) << session.Local().Dump();
  // The code is 0 here just as after a normal end, so only the text on the screen tells the two
  // apart.
  EXPECT_EQ(session.ExitCode(), 0);
  // Read after the door has gone: what its terminal still shows.
  EXPECT_TRUE(ShowsAt(session.Local(), 1, 1,
                      "ERROR TAVIRON:   No TAVIRON.CFG was found, or ended because of error",
                      kBrightRed, kBlack));
  EXPECT_TRUE(ShowsAt(session.Local(), 2, 1, "                 in the file!", kBrightRed, kBlack));
  EXPECT_EQ(session.Caller().Received(), "");
}

}  // namespace
}  // namespace taviron::e2e
