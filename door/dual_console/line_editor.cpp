// EditLine: one line typed on either side, echoed to both, with a refused set,
// a length limit, Backspace and the sysop's hot keys.
#include "door/dual_console/line_editor.h"

#include <algorithm>

#include "door/dual_console/console.h"
#include "door/dual_console/key_poll.h"
#include "door/dual_console/status_line.h"

namespace taviron::dual_console {
namespace {

constexpr char kEnter = '\r';
constexpr char kBackspace = '\b';
constexpr std::string_view kCursorLeft = "\x1B[1D";
constexpr int kCursorShapeStart = 30;
constexpr int kCursorShapeEnd = 31;

void FieldColours(Session& session) {
  SetColour(session, kInputField);
}

void FieldCursorOn(platform::ScreenModel& screen) {
  screen.ShowCursor(true);
  screen.SetCursorShape(kCursorShapeStart, kCursorShapeEnd);
}

// Keys typed ahead on the line are dropped: the caller's keys are taken one
// at a time, each after the previous one has been dealt with.
void FlushLine(Session& session) {
  if (!session.remoteMode) return;
  auto& line = session.platform.line;
  while (line.Waiting() > 0) {
    if (!line.Take()) break;
  }
}

// Column 1 is as far left as the cursor goes.
void StepLeft(platform::ScreenModel& screen) {
  screen.MoveCursor(screen.CursorRow(), std::max(1, screen.CursorColumn() - 1));
}

PolledKeys WaitForKeys(Session& session) {
  for (;;) {
    RefreshTimeLeft(session);
    CheckClock(session);
    PolledKeys keys = PollBothSides(session);
    if (keys.Any()) return keys;
    AwaitInput(session);
  }
}

std::string MakeDigitOnlySet() {
  std::string set;
  for (int code = 0; code <= 255; ++code) {
    if (code < '0' || code > '9') set += static_cast<char>(code);
  }
  return set;
}

std::string MakeFileNameSet() {
  std::string set(1, '\0');
  for (int code = 3; code <= 31; ++code) set += static_cast<char>(code);
  set += "+<> /\\:;=?[]|\"";
  return set;
}

}  // namespace

const std::string& DigitOnlyRefusedSet() {
  static const std::string set = MakeDigitOnlySet();
  return set;
}

const std::string& FileNameRefusedSet() {
  static const std::string set = MakeFileNameSet();
  return set;
}

std::string EditLine(Session& session, int maxLength, std::string_view refusedSet) {
  auto& screen = session.platform.screen;
  std::string text;
  const int fieldRow = screen.CursorRow();

  FieldColours(session);
  DrainOutput(session);
  FieldCursorOn(screen);

  for (;;) {
    FlushLine(session);
    const PolledKeys keys = WaitForKeys(session);

    // The hot keys are looked for in the local key even when a caller's byte
    // came in the same pass and is the one dealt with below.
    if (TakeHotKey(session, keys.local)) {
      // The status row took the colours and the cursor: back to the field.
      FieldColours(session);
      screen.MoveCursor(fieldRow, static_cast<int>(text.size()) + 1);
      FieldCursorOn(screen);
    }

    const std::string key = keys.Winner();
    if (key[0] == kEnter) {
      screen.ShowCursor(false);
      return text;
    }
    if (key[0] == kBackspace && !text.empty()) {
      StepLeft(screen);
      Send(session, kCursorLeft);
      screen.Print(" ");
      Send(session, " ");
      StepLeft(screen);
      Send(session, kCursorLeft);
      text.pop_back();
      continue;
    }
    if (key[0] == '\0') continue;
    if (refusedSet.find(key[0]) != std::string_view::npos) continue;
    if (static_cast<int>(text.size()) >= maxLength) continue;

    text += key;
    screen.MoveCursor(fieldRow, static_cast<int>(text.size()));
    screen.ShowCursor(true);
    screen.Print(key);
    Send(session, key);
  }
}

}  // namespace taviron::dual_console
