// DrawBox read back from the local cells: frame, fill, title and shadow, and
// nothing sent to the caller.
#include <gtest/gtest.h>

#include <string>

#include "door/dual_console/console.h"
#include "tests/support/console_fixtures.h"

namespace taviron::dual_console {
namespace {

using fixtures::ConsoleFixture;

// Plain letters for the frame pieces, so rows read as text.
constexpr BoxStyle kFrame{"1", "2", "3", "4", "|", "-"};

struct BoxColours {
  int frameForeground = 11, frameBackground = 1, fillBackground = 3;
  int titleForeground = 14, titleBackground = 4;
  int shadowForeground = 8, shadowBackground = 0;
};

// A screen whose rows 1 to 12 hold letters, so the shadow shows what it darkens.
void FillBackdrop(ConsoleFixture& bench) {
  auto& screen = bench.m.screen;
  for (int row = 1; row <= 12; ++row) {
    screen.MoveCursor(row, 1);
    screen.Print(std::string(40, static_cast<char>('a' + row - 1)));
  }
}

void Draw(ConsoleFixture& bench, int top, int left, int height, int width, std::string_view title,
          int shadow, BoxColours colours = {}) {
  DrawBox(bench.s, kFrame,
          {.top = top,
           .left = left,
           .height = height,
           .width = width,
           .frameForeground = colours.frameForeground,
           .frameBackground = colours.frameBackground,
           .fillBackground = colours.fillBackground,
           .title = title,
           .titleForeground = colours.titleForeground,
           .titleBackground = colours.titleBackground,
           .shadow = shadow == 1,
           .shadowForeground = colours.shadowForeground,
           .shadowBackground = colours.shadowBackground});
}

bool HasColours(const ConsoleFixture& bench, int row, int column, int foreground, int background) {
  const platform::Cell& cell = bench.m.screen.At(row, column);
  return cell.foreground == foreground && cell.background == background;
}

TEST(DrawBox, FrameFillAndShadow) {
  ConsoleFixture bench;
  FillBackdrop(bench);
  Draw(bench, 3, 5, 4, 8, "", 1);

  EXPECT_EQ(bench.Cells(2, 4, 12), "bbbbbbbbbbbb");
  EXPECT_EQ(bench.Cells(3, 4, 12), "c1------2ccc");
  EXPECT_EQ(bench.Cells(4, 4, 12), "d|      |ddd");
  EXPECT_EQ(bench.Cells(5, 4, 12), "e|      |eee");
  EXPECT_EQ(bench.Cells(6, 4, 12), "f3------4fff");
  EXPECT_EQ(bench.Cells(7, 4, 12), "gggggggggggg");

  // Frame cells in the frame colours, the inside in the frame foreground on
  // the fill background.
  EXPECT_TRUE(HasColours(bench, 3, 5, 11, 1));
  EXPECT_TRUE(HasColours(bench, 6, 12, 11, 1));
  EXPECT_TRUE(HasColours(bench, 4, 5, 11, 1));
  EXPECT_TRUE(HasColours(bench, 4, 6, 11, 3));
  EXPECT_TRUE(HasColours(bench, 5, 11, 11, 3));

  // The shadow: two columns right of the box from the second row down to the
  // row below it, and that row from the third column on, letters kept.
  for (int row = 4; row <= 7; ++row) {
    EXPECT_TRUE(HasColours(bench, row, 13, 8, 0)) << row;
    EXPECT_TRUE(HasColours(bench, row, 14, 8, 0)) << row;
    EXPECT_TRUE(HasColours(bench, row, 15, 7, 0)) << row;  // untouched
  }
  EXPECT_TRUE(HasColours(bench, 3, 13, 7, 0));
  for (int column = 7; column <= 14; ++column) EXPECT_TRUE(HasColours(bench, 7, column, 8, 0));
  EXPECT_TRUE(HasColours(bench, 7, 6, 7, 0));
  EXPECT_TRUE(HasColours(bench, 7, 5, 7, 0));

  EXPECT_EQ(bench.m.screen.Foreground(), 8);  // the last pair set
  EXPECT_EQ(bench.m.screen.Background(), 0);
  EXPECT_EQ(bench.m.screen.CursorRow(), 7);
  EXPECT_EQ(bench.m.screen.CursorColumn(), 15);
  EXPECT_EQ(bench.Sent(), "");
  EXPECT_TRUE(bench.m.line.drains.empty());
  EXPECT_EQ(bench.s.clock.minutesUsed, -1);
}

TEST(DrawBox, WithoutShadowTouchesNothingOutside) {
  ConsoleFixture bench;
  FillBackdrop(bench);
  const platform::ScreenModel before = bench.m.screen;
  Draw(bench, 3, 5, 4, 8, "", 0);

  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const bool inside = row >= 3 && row <= 6 && column >= 5 && column <= 12;
      if (!inside) {
        EXPECT_EQ(bench.m.screen.At(row, column), before.At(row, column)) << row << "," << column;
      }
    }
  }
  EXPECT_EQ(bench.m.screen.Foreground(), 14);  // the title's pair
  EXPECT_EQ(bench.m.screen.Background(), 4);
}

TEST(DrawBox, HeightTwoHasOnlyCornersAndEdges) {
  ConsoleFixture bench;
  FillBackdrop(bench);
  Draw(bench, 3, 5, 2, 6, "", 0);
  EXPECT_EQ(bench.Cells(2, 5, 6), "bbbbbb");
  EXPECT_EQ(bench.Cells(3, 5, 6), "1----2");
  EXPECT_EQ(bench.Cells(4, 5, 6), "3----4");
  EXPECT_EQ(bench.Cells(5, 5, 6), "eeeeee");
  EXPECT_TRUE(HasColours(bench, 5, 6, 7, 0));  // no fill row below
}

TEST(DrawBox, TitleCentredOnTheTopEdge) {
  struct Case {
    int left, width;
    std::string title;
    int column;  // left + width / 2 - length / 2, halves to even
  } const cases[] = {
      {10, 20, "ab", 19},    // 19.0
      {10, 20, "abc", 18},   // 18.5 -> 18
      {10, 21, "abcd", 18},  // 18.5 -> 18
      {11, 20, "abc", 20},   // 19.5 -> 20
      {10, 21, "abc", 19},   // 19.0
  };
  for (const Case& c : cases) {
    ConsoleFixture bench;
    Draw(bench, 3, c.left, 3, c.width, c.title, 0);
    EXPECT_EQ(bench.Cells(3, c.column, static_cast<int>(c.title.size())), c.title) << c.title;
    EXPECT_EQ(bench.m.screen.At(3, c.column - 1).character, '-') << c.title;
    EXPECT_TRUE(HasColours(bench, 3, c.column, 14, 4));
  }
}

TEST(DrawBox, ShadowBeyondTheScreenEdgeIsSkipped) {
  ConsoleFixture bench;
  Draw(bench, 22, 70, 4, 11, "", 1);
  EXPECT_EQ(bench.Cells(25, 70, 11), "3---------4");
  EXPECT_TRUE(HasColours(bench, 25, 80, 11, 1));
  EXPECT_EQ(bench.Cells(23, 80, 1), "|");
  EXPECT_TRUE(HasColours(bench, 23, 80, 11, 1));
}

}  // namespace
}  // namespace taviron::dual_console
