// The framed box with fill, centred title and shadow, on the local screen only.
#include <cmath>
#include <string>

#include "door/dual_console/console.h"

namespace taviron::dual_console {
namespace {

void PutAt(platform::ScreenModel& screen, int row, int column, std::string_view text) {
  screen.MoveCursor(row, column);
  screen.Print(text);
}

bool OnScreen(int row, int column) {
  return row >= 1 && row <= platform::kScreenRows && column >= 1 &&
         column <= platform::kScreenColumns;
}

// Prints the character already in the cell again in the current colours.
void Darken(platform::ScreenModel& screen, int row, int column) {
  // A box drawn against the screen's right or bottom edge has part of its
  // shadow outside the screen; those cells do not exist and are skipped.
  if (!OnScreen(row, column)) return;
  const char character = static_cast<char>(screen.At(row, column).character);
  PutAt(screen, row, column, std::string_view(&character, 1));
}

}  // namespace

void DrawBox(Session& session, const BoxStyle& frame, const Box& box) {
  auto& screen = session.platform.screen;
  const int top = box.top;
  const int left = box.left;
  const int width = box.width;
  const int bottom = top + box.height - 1;
  const int right = left + width - 1;

  screen.SetColour(box.frameForeground, box.frameBackground);
  PutAt(screen, top, left, frame.topLeft);
  PutAt(screen, top, right, frame.topRight);
  PutAt(screen, bottom, left, frame.bottomLeft);
  PutAt(screen, bottom, right, frame.bottomRight);
  for (int row = top + 1; row <= bottom - 1; ++row) PutAt(screen, row, left, frame.verticalEdge);
  for (int row = top + 1; row <= bottom - 1; ++row) PutAt(screen, row, right, frame.verticalEdge);
  for (int column = left + 1; column <= right - 1; ++column) {
    PutAt(screen, top, column, frame.horizontalEdge);
  }
  for (int column = left + 1; column <= right - 1; ++column) {
    PutAt(screen, bottom, column, frame.horizontalEdge);
  }

  screen.SetBackground(box.fillBackground);
  if (width > 2) {
    const std::string blanks(static_cast<std::size_t>(width - 2), ' ');
    for (int row = top + 1; row <= bottom - 1; ++row) PutAt(screen, row, left + 1, blanks);
  }

  screen.SetColour(box.titleForeground, box.titleBackground);
  if (const std::string_view title = box.title; !title.empty()) {
    // Rounded to nearest, halves to even (the default rounding mode).
    const double start = left + width / 2.0 - static_cast<double>(title.size()) / 2.0;
    PutAt(screen, top, static_cast<int>(std::rint(start)), title);
  }

  if (box.shadow) {
    screen.SetColour(box.shadowForeground, box.shadowBackground);
    for (int row = top + 1; row <= bottom + 1; ++row) {
      Darken(screen, row, right + 1);
      Darken(screen, row, right + 2);
    }
    for (int column = left + 2; column <= right + 2; ++column) Darken(screen, bottom + 1, column);
  }
}

}  // namespace taviron::dual_console
