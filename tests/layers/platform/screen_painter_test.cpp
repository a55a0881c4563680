// The painter of the sysop's terminal: its frames, fed to an emulated
// terminal, leave every cell showing what the screen model holds (glyph and
// colours) on terminals of several kinds; a frame touches only what changed,
// and a page already shown costs nothing.
#include "layers/platform/linux/terminal/screen_painter.h"

#include <gtest/gtest.h>

#include <string>

#include "layers/platform/linux/terminal/cp437.h"
#include "tests/support/e2e/vterm_screen.h"

namespace taviron::platform::linux_host {
namespace {

using e2e::VtermScreen;

// The sequences of an ANSI terminal like xterm's description with 256
// colours; the cases below take capabilities away from it.
TerminalStrings Ansi() {
  TerminalStrings s;
  s.resetAttributes = "\x1b(B\x1b[m";
  s.bold = "\x1b[1m";
  s.blink = "\x1b[5m";
  s.reverse = "\x1b[7m";
  s.defaultColours = "\x1b[39;49m";
  s.clearScreen = "\x1b[H\x1b[2J";
  s.clearToLineEnd = "\x1b[K";
  s.hideCursor = "\x1b[?25l";
  s.normalCursor = "\x1b[?12l\x1b[?25h";
  s.visibleCursor = "\x1b[?12;25h";
  s.wrapOff = "\x1b[?7l";
  s.wrapOn = "\x1b[?7h";
  s.autoMargins = true;
  s.wrapsLate = true;
  s.erasesInColour = true;
  s.colours = 256;
  s.pairs = 65536;
  s.move = [](int row, int column) {
    return "\x1b[" + std::to_string(row + 1) + ";" + std::to_string(column + 1) + "H";
  };
  const auto sgr = [](int base, int colour) {
    return "\x1b[" + std::to_string(colour < 8 ? base + colour : base + 60 + colour - 8) + "m";
  };
  s.foreground = [sgr](int colour) { return sgr(30, colour); };
  s.background = [sgr](int colour) { return sgr(40, colour); };
  return s;
}

struct Kind {
  const char* what;
  TerminalStrings (*strings)();
  bool colours;  // the emulated terminal is to show the PC's colours
};

void PrintTo(const Kind& k, std::ostream* out) {
  *out << k.what;
}

const Kind kKinds[] = {
    {"SixteenColours", Ansi, true},
    {"EightColoursBrightAsBold",
     [] {
       TerminalStrings s = Ansi();
       s.colours = 8;
       s.pairs = 64;
       return s;
     },
     true},
    {"NoLateWrapNoErase",
     [] {
       TerminalStrings s = Ansi();
       s.wrapsLate = false;
       s.clearToLineEnd.clear();
       s.clearScreen.clear();
       return s;
     },
     true},
    {"NoColours",
     [] {
       TerminalStrings s = Ansi();
       s.foreground = s.background = {};
       return s;
     },
     false},
};

// A screen like the door's: text in several colours, a blinking word, blank
// rows, a status row in other colours filled to its last cell, and a few
// line-drawing glyphs.
ScreenModel DoorLikeScreen() {
  ScreenModel model;
  model.SetColour(10, 0);
  model.MoveCursor(1, 30);
  model.Print("Taviron Menu Program");
  model.SetColour(14, 1);
  model.MoveCursor(3, 5);
  model.Print("\xC9\xCD\xCD\xBB <1> Select files");
  model.SetColour(12 | 16, 0);
  model.MoveCursor(5, 5);
  model.Print("blinking");
  for (int column = 1; column <= kScreenColumns; ++column) model.SetCell(25, column, {'=', 0, 7});
  model.MoveCursor(12, 20);
  return model;
}

void ExpectShows(const VtermScreen& terminal, const ScreenModel& model, bool colours) {
  const Page& page = model.Displayed();
  for (int row = 1; row <= kScreenRows; ++row) {
    for (int column = 1; column <= kScreenColumns; ++column) {
      const Cell& cell = page[static_cast<std::size_t>((row - 1) * kScreenColumns + column - 1)];
      const e2e::ShownCell shown = terminal.At(row, column);
      const char32_t expected = Cp437ToUnicode(cell.character);
      ASSERT_EQ(shown.character, expected == 0 ? U' ' : expected)
          << "row " << row << " column " << column << "\n"
          << terminal.Dump();
      if (!colours) continue;
      ASSERT_EQ(shown.background, cell.background & 7) << "row " << row << " column " << column;
      if (cell.character != ' ') {
        ASSERT_EQ(shown.foreground, cell.foreground & 15) << "row " << row << " column " << column;
        ASSERT_EQ(shown.blink, (cell.foreground & 16) != 0)
            << "row " << row << " column " << column;
      }
    }
  }
}

class PaintedScreen : public ::testing::TestWithParam<Kind> {};

TEST_P(PaintedScreen, EveryFrameLeavesTheTerminalShowingTheModel) {
  ScreenPainter painter(GetParam().strings(), true);
  VtermScreen terminal(VtermScreen::Encoding::Utf8);
  ScreenModel model = DoorLikeScreen();
  FrameRequest request;
  terminal.Feed(painter.Frame(model.Displayed(), request));
  ExpectShows(terminal, model, GetParam().colours);
  // Nothing changed: nothing to send.
  EXPECT_EQ(painter.Frame(model.Displayed(), request), "");

  // A short print in a new colour, then the screen cleared to another, then
  // the last cell of the last row (which must not scroll the screen).
  model.SetColour(9, 4);
  model.MoveCursor(12, 20);
  model.Print("changed");
  terminal.Feed(painter.Frame(model.Displayed(), request));
  ExpectShows(terminal, model, GetParam().colours);

  model.SetColour(7, 0);
  model.Clear();
  model.MoveCursor(2, 2);
  model.Print("cleared");
  model.SetCell(25, 80, {'!', 15, 2});
  terminal.Feed(painter.Frame(model.Displayed(), request));
  ExpectShows(terminal, model, GetParam().colours);

  // Another program drew over the terminal: the repaint restores it all.
  terminal.Feed("\x1b[0m\x1b[2J\x1b[1;1Hsomething else\x1b[41m\x1b[K");
  terminal.Feed(painter.Repaint());
  ExpectShows(terminal, model, GetParam().colours);
}

INSTANTIATE_TEST_SUITE_P(Terminals, PaintedScreen, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.what); });

TEST(ScreenPainter, AShortPrintCostsItsCellsAndOneMove) {
  ScreenPainter painter(Ansi(), true);
  ScreenModel model = DoorLikeScreen();
  FrameRequest request;
  const std::string full = painter.Frame(model.Displayed(), request);
  model.MoveCursor(12, 20);
  model.Print("0123456789");
  request.cursorRow = 11;
  request.cursorColumn = 29;
  const std::string frame = painter.Frame(model.Displayed(), request);
  // The cells, the move to them and the colours: no row redrawn, the cursor
  // already where the print left it.
  EXPECT_NE(frame.find("\x1b[12;20H"), std::string::npos) << frame;
  EXPECT_NE(frame.find("0123456789"), std::string::npos) << frame;
  EXPECT_LT(frame.size(), 40u) << frame;
  EXPECT_GT(full.size(), 10 * frame.size());
}

TEST(ScreenPainter, CursorShapeAndPlaceChangeOnlyWhenAsked) {
  ScreenPainter painter(Ansi(), true);
  ScreenModel model;
  FrameRequest request;
  request.cursorMode = 1;
  const std::string first = painter.Frame(model.Displayed(), request);
  EXPECT_NE(first.find("\x1b[?12l\x1b[?25h"), std::string::npos);
  request.cursorMode = 0;
  EXPECT_EQ(painter.Frame(model.Displayed(), request), "\x1b[?25l");
  request.cursorMode = 2;
  request.cursorRow = 4;
  request.cursorColumn = 9;
  EXPECT_EQ(painter.Frame(model.Displayed(), request), "\x1b[5;10H\x1b[?12;25h");
  // Without a block cursor the normal one stands in for it.
  TerminalStrings noBlock = Ansi();
  noBlock.visibleCursor.clear();
  ScreenPainter plain(noBlock, true);
  const std::string frame = plain.Frame(model.Displayed(), request);
  EXPECT_TRUE(frame.ends_with("\x1b[5;10H\x1b[?12l\x1b[?25h")) << frame;
}

TEST(ScreenPainter, ANoticeRowIsPaintedInReverseAndKeptOffTheScreen) {
  ScreenPainter painter(Ansi(), true);
  VtermScreen terminal(VtermScreen::Encoding::Utf8, 26, 80);
  ScreenModel model = DoorLikeScreen();
  FrameRequest request;
  request.rows = 26;
  request.noticeRow = 25;
  request.notice = "TAVIRON needs an 80x25 colour terminal";
  terminal.Feed(painter.Frame(model.Displayed(), request));
  EXPECT_EQ(terminal.Text(26, 1, 38), request.notice);
  EXPECT_EQ(terminal.At(26, 1).background, 7);
  EXPECT_EQ(terminal.Text(1, 30, 20), "Taviron Menu Program");
  EXPECT_EQ(painter.Frame(model.Displayed(), request), "");
}

TEST(ScreenPainter, AsciiTerminalsGetStandInsForGlyphs) {
  ScreenPainter painter(Ansi(), false);
  ScreenModel model;
  model.MoveCursor(1, 1);
  model.Print("\xC9\xCD");
  const std::string frame = painter.Frame(model.Displayed(), FrameRequest{});
  EXPECT_NE(frame.find(std::string(1, Cp437ToAscii(0xC9)) + Cp437ToAscii(0xCD)), std::string::npos);
  for (const char c : frame) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
}

}  // namespace
}  // namespace taviron::platform::linux_host
