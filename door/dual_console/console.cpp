// Output to both sides: colours, positioned text, the direct helpers, the
// drain of the line and the idle wait of the key loops.
#include "door/dual_console/console.h"

#include <cctype>
#include <string>

#include "door/dual_console/status_line.h"

namespace taviron::dual_console {
namespace {

// The wait used when the clock text cannot be read: short enough that a key
// loop still notices a change of minute soon.
constexpr int kFallbackWaitMs = 1000;

}  // namespace

void Send(Session& session, std::string_view bytes) {
  if (session.remoteMode && !bytes.empty()) session.platform.line.Send(bytes);
}

void PrintLocal(Session& session, std::string_view text, bool endLine) {
  auto& screen = session.platform.screen;
  screen.Print(text);
  if (endLine) screen.EndLine();
}

void ShowBoth(Session& session, std::string_view text, bool endLine) {
  Send(session, text);
  if (endLine) Send(session, kLineEnd);
  PrintLocal(session, text, endLine);
}

void ClearBoth(Session& session) {
  Send(session, kClearScreen);
  session.platform.screen.Clear();
}

std::string CursorPosition(int row, int column) {
  return "\x1B[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

std::string Rendition(const Colour& colour) {
  std::string sequence = "\x1B[";
  sequence += colour.rendition;
  sequence += 'm';
  return sequence;
}

void SetLocalColour(Session& session, const Colour& colour) {
  session.platform.screen.SetColour(colour.foreground, colour.background);
}

void SetColour(Session& session, const Colour& colour) {
  SetLocalColour(session, colour);
  Send(session, Rendition(colour));
}

void PrintAt(Session& session, int row, int column, std::string_view text, LineEnding ending) {
  if (row > 0) {
    session.platform.screen.MoveCursor(row, column);
    Send(session, CursorPosition(row, column));
  }
  ShowBoth(session, text, ending == kNewLine);
  DrainOutput(session);
  CheckClock(session);
}

void DrainOutput(Session& session) {
  if (session.remoteMode) session.platform.line.Drain();
}

void AwaitInput(Session& session) {
  const std::string now = session.platform.clock.TimeOfDay();
  // No wait in two cases, so that the key loop goes round once more at once:
  // the pass's clock check has just seen a new minute (the next pass's
  // RefreshTimeLeft shows it before the door sleeps through the minute), or
  // the minute has turned since that check (a wait to the end of the new
  // minute would let the change go uncounted).
  if (session.clock.minuteChanged || now.substr(0, 5) != session.clock.lastMinuteStamp) return;
  // "hh:mm:ss": the minute changes at the latest (60 - ss) seconds from now.
  // Waking at that bound means one wake per idle minute, never before the
  // change is due.
  int waitMs = kFallbackWaitMs;
  if (now.size() >= 8 && std::isdigit(static_cast<unsigned char>(now[6])) &&
      std::isdigit(static_cast<unsigned char>(now[7]))) {
    const int seconds = (now[6] - '0') * 10 + (now[7] - '0');
    if (seconds < 60) waitMs = (60 - seconds) * 1000;
  }
  session.platform.clock.WaitForInput(waitMs);
}

}  // namespace taviron::dual_console
