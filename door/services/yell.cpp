// The yell: ten cycles of moving markers on both screens with the caller's
// bell and, within the yell hours, the local beeper, until the sysop answers
// with a local key, the caller stops it with Ctrl-C, or the cycles run out.
#include "door/services/yell.h"

#include <cstdint>
#include <string>

#include "door/dual_console/console.h"
#include "layers/node_check/door_config.h"

namespace taviron::services {
namespace {

constexpr int kCycles = 10;
constexpr int kMarkerRow = 22;
constexpr int kMarkerWidth = 8;  // "<<" + " * " + ">> "
static_assert(kCycles * kMarkerWidth == 80, "the markers fill the row exactly");

constexpr std::uint8_t kCtrlC = 3;

constexpr std::string_view kBlankRow =
    "                                                                                ";
constexpr std::string_view kNoAnswer1 =
    "  I don't think that the sysop is available right now, but try later in the     ";
constexpr std::string_view kNoAnswer2 =
    "  BBS or something, but he might break in if he sees that you've yelled!        ";
static_assert(kBlankRow.size() == 80 && kNoAnswer1.size() == 80 && kNoAnswer2.size() == 80);

// "hh:mm" as the number hhmm: the first two and the last two characters
// joined, read up to the first character that is not a digit.
int TimeNumber(std::string_view text) {
  std::string joined(text.substr(0, 2));
  joined += text.substr(text.size() < 2 ? 0 : text.size() - 2);
  std::size_t i = 0;
  while (i < joined.size() && joined[i] == ' ') ++i;
  int value = 0;
  for (; i < joined.size() && joined[i] >= '0' && joined[i] <= '9'; ++i)
    value = value * 10 + (joined[i] - '0');
  return value;
}

enum class Outcome { Going, Answered, Unanswered };

// One byte from the caller (Ctrl-C stops, anything else is thrown away),
// then one local key, which answers whatever it is.
Outcome Check(Session& session) {
  auto& machine = session.platform;
  if (session.remoteMode && machine.line.Waiting() > 0) {
    const auto byte = machine.line.Take();
    if (byte && *byte == kCtrlC) return Outcome::Unanswered;
  }
  if (machine.keyboard.KeyWaiting()) {
    machine.keyboard.ReadKey();
    return Outcome::Answered;
  }
  return Outcome::Going;
}

void DrawMarkers(Session& session, int column) {
  // The caller's blink is switched off again before the second arrows.
  dual_console::Send(
      session, dual_console::CursorPosition(kMarkerRow, column) +
                   dual_console::Rendition(dual_console::kYellArrows) + "<<" +
                   dual_console::Rendition(dual_console::kYellStar) + " * " + "\x1B[33;40;0m" +
                   dual_console::Rendition(dual_console::kYellArrows) + ">> " + "\a");
  dual_console::SetLocalColour(session, dual_console::kYellArrows);
  dual_console::PrintLocal(session, "<<", false);
  dual_console::SetLocalColour(session, dual_console::kYellStar);
  dual_console::PrintLocal(session, " * ", false);
  dual_console::SetLocalColour(session, dual_console::kYellArrows);
  dual_console::PrintLocal(session, ">> ", false);
}

// Runs the cycles; the result is never Going.
Outcome RunCycles(Session& session, bool quiet) {
  auto& machine = session.platform;
  int column = 1;
  for (int cycle = 1; cycle <= kCycles; ++cycle) {
    DrawMarkers(session, column);
    column += kMarkerWidth;
    for (int half = 0; half < 2; ++half) {
      if (!quiet) machine.beeper.Beep();
      if (Outcome o = Check(session); o != Outcome::Going) return o;
      machine.clock.Sleep(1);
      if (Outcome o = Check(session); o != Outcome::Going) return o;
    }
  }
  return Outcome::Unanswered;
}

void BlankRows(Session& session, int first, int last) {
  for (int row = first; row <= last; ++row)
    dual_console::PrintAt(session, row, 1, kBlankRow, dual_console::kSameLine);
}

}  // namespace

bool YellIsQuiet(std::string_view now, std::string_view yellStart, std::string_view yellEnd) {
  const int time = TimeNumber(now);
  return TimeNumber(yellEnd) < time || time < TimeNumber(yellStart);
}

void YellToSysop(Session& session) {
  const DoorConfig& config = session.config;
  if (!node_check::IsTimeOfDay(config.yellStart) || !node_check::IsTimeOfDay(config.yellEnd)) {
    LogPassedOver(
        session,
        "The yell hours \"" + config.yellStart + "\" to \"" + config.yellEnd +
            "\" are not hh:mm: the yell is quiet or loud by a wrong hour",
        session.platform.files.HostPath(node_check::kConfigFileName) + ", values 8 and 9");
  }
  const std::string now = session.platform.clock.TimeOfDay().substr(0, 5);
  const bool quiet = YellIsQuiet(now, session.config.yellStart, session.config.yellEnd);

  dual_console::SetColour(session, dual_console::kYell);
  dual_console::PrintAt(session, 21, 1, "Yelling at sysop, Ctrl-C stops.", dual_console::kSameLine);
  dual_console::PrintAt(session, kMarkerRow, 1, "", dual_console::kSameLine);

  const Outcome outcome = RunCycles(session, quiet);

  dual_console::SetColour(session, dual_console::kYell);
  BlankRows(session, 21, kMarkerRow);

  if (outcome == Outcome::Answered) {
    session.wantsChat = false;
    return;
  }
  session.wantsChat = true;
  dual_console::PrintAt(session, 21, 1, kNoAnswer1, dual_console::kSameLine);
  dual_console::PrintAt(session, 22, 1, kNoAnswer2, dual_console::kSameLine);
  dual_console::PrintAt(session, 23, 1, "  " + std::string(dual_console::kPressEnter),
                        dual_console::kSameLine);
  dual_console::WaitForEnter(session, dual_console::kEnterOnly);
  BlankRows(session, 21, 23);
}

}  // namespace taviron::services
