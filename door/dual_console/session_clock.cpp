// CheckClock: counts the session's minutes from the time of day, warns the
// caller at 5 and 2 minutes left and ends the session at 0.
#include <cstdint>
#include <string>

#include "door/dual_console/console.h"
#include "door/dual_console/status_line.h"

namespace taviron::dual_console {
namespace {

void WarnOnMainScreen(Session& session, std::string_view warning) {
  if (session.screenTag == ScreenTag::MainMenu) PrintAt(session, 2, 50, warning, kSameLine);
}

}  // namespace

void CheckClock(Session& session) {
  SessionClock& clock = session.clock;
  const std::string minute = session.platform.clock.TimeOfDay().substr(0, 5);
  clock.minuteChanged = false;
  if (minute == clock.lastMinuteStamp) return;

  // One minute per change seen, however long ago the last check ran.
  clock.minuteChanged = true;
  clock.lastMinuteStamp = minute;
  // The count stops at the top of its 16-bit field, as a transfer's charge
  // does: wrapping round would admit downloads again.
  if (clock.minutesUsed < INT16_MAX) ++clock.minutesUsed;

  // The warning's own PrintAt checks the clock again; in the same minute that
  // nested check only clears MinuteChanged.
  if (clock.MinutesLeft() == 5) WarnOnMainScreen(session, "WARNING! Only 5 minutes left!");
  if (clock.MinutesLeft() == 2) WarnOnMainScreen(session, "WARNING! Only 2 minutes left!");
  // Equality on purpose: an allowance already overdrawn by a transfer keeps
  // the session going, with the minutes left shown below zero.
  if (clock.MinutesLeft() == 0) EndSession(session, EndReason::TimeLimit);
}

}  // namespace taviron::dual_console
