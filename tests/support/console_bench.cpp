// The fake-machine session used by the dual-console tests.
#include "tests/support/console_bench.h"

#include "console/status_line.h"

namespace taviron::fixtures {

// The session is already bound to machine.platform by its member initialiser, which needs machine
// to stay declared before session.
ConsoleBench::ConsoleBench(bool remote) {
  session.remoteMode = remote;
  session.clock.minutesAllowed = 60;
  machine.clock.SetTime(12, 0, 0);
}

void ConsoleBench::StartClock() {
  console::CheckClock(session);
  // The first check may mark the minute as changed; clearing the mark lets a test see only changes
  // that come after this call.
  session.clock.minuteChanged = false;
}

std::string ConsoleBench::Cells(int row, int column, int length) const {
  std::string text;
  // Columns run from `column` up to but not including column + length: column 5 with length 3
  // reads 5, 6 and 7.
  for (int c = column; c < column + length; ++c) {
    text += static_cast<char>(machine.screen.At(row, c).character);
  }
  return text;
}

std::string ConsoleBench::Colours(int row, int column, int length) const {
  std::string codes;
  for (int c = column; c < column + length; ++c) {
    const platform::Cell& cell = machine.screen.At(row, c);
    codes += ColourCode(cell.foreground, cell.background);
  }
  return codes;
}

// Takes every device from the machine except the line. Members are built in declaration order, so
// machine must precede line, which reads its screen, and line must precede platform.
WatchedBench::WatchedBench()
    : platform{machine.files, machine.files, line,           machine.screen, machine.keyboard,
               machine.clock, machine.shell, machine.memory, machine.beeper, machine.log} {
  session.remoteMode = true;
  session.clock.minutesAllowed = 60;
  machine.clock.SetTime(12, 0, 0);
}

void WatchedBench::WatchingLine::Send(std::string_view bytes) {
  // The rows are captured before the bytes are passed on, so each record holds the screen as it
  // stood when the send began.
  std::string screen;
  for (int row = 1; row <= platform::kScreenRows; ++row) screen += screen_.RowText(row);
  sendings.push_back({std::string(bytes), screen});
  FakeSerialLine::Send(bytes);
}

bool WatchedBench::SentBeforeShown(const std::string& text) const {
  // Stays false when no single sending holds the whole text, so text never sent, or split over two
  // sendings, fails instead of passing by default.
  bool found = false;
  for (const Sending& sending : line.sendings) {
    if (sending.bytes.find(text) == std::string::npos) continue;
    found = true;
    if (sending.screenBefore.find(text) != std::string::npos) return false;
  }
  return found;
}

char ColourCode(int foreground, int background) {
  struct Pair {
    int foreground, background;
    char code;
  };
  constexpr Pair kPairs[] = {{0, 7, 'k'}, {4, 7, 'r'}, {9, 1, 'b'}, {6, 0, 'y'}, {7, 0, 'w'}};
  // Both halves must match in order: 9 on 1 gives 'b', while 1 on 9 falls through to '?'.
  for (const Pair& pair : kPairs) {
    if (pair.foreground == foreground && pair.background == background) return pair.code;
  }
  return '?';
}

std::optional<EndReason> EndReasonOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const SessionEnded& ended) {
    return ended.reason;
  }
  return std::nullopt;
}

}  // namespace taviron::fixtures
