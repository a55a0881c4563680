// The base session fixture and the spy line.
#include "tests/support/session_fixtures.h"

namespace taviron::fixtures {
namespace {

// Sets up door sessions on a fake machine, with an hour allowed and the clock at noon, and records
// the order in which caller and sysop are served. The spy line stores the local screen beside each
// group of bytes sent, and the fixture later searches those pairs for a text. Exceptions that end
// a session are turned into values.
void HourLeft(Session& session, bool remote) {
  session.remoteMode = remote;
  session.clock.minutesAllowed = 60;
}

}  // namespace

SessionFixture::SessionFixture(bool remote) {
  HourLeft(s, remote);
  m.clock.SetTime(12, 0, 0);
}

std::string SessionFixture::Cells(int row, int column, int length) const {
  std::string text;
  for (int c = column; c < column + length; ++c) {
    text += static_cast<char>(m.screen.At(row, c).character);
  }
  return text;
}

void SpyLine::Send(std::string_view bytes) {
  std::string screen;
  for (int row = 1; row <= platform::kScreenRows; ++row) screen += screen_.RowText(row);
  // Recorded before the callback and the base class run, so neither can alter the stored screen.
  sendings.push_back({std::string(bytes), screen});
  if (onSend) onSend(bytes);
  FakeSerialLine::Send(bytes);
}

void SpyLine::Drain() {
  if (onDrain) onDrain();
  FakeSerialLine::Drain();
}

SpiedFixture::SpiedFixture()
    : platform{m.files, m.files, line,     m.screen, m.keyboard,
               m.clock, m.shell, m.memory, m.beeper, m.log} {
  HourLeft(s, true);
  m.clock.SetTime(12, 0, 0);
}

bool SpiedFixture::SentBeforeShown(const std::string& text) const {
  bool found = false;
  for (const SpyLine::Sending& sending : line.sendings) {
    // Each sending is searched alone; text split over two does not count as sent.
    if (sending.bytes.find(text) == std::string::npos) continue;
    found = true;
    if (sending.screenBefore.find(text) != std::string::npos) return false;
  }
  return found;
}

std::optional<EndReason> EndReasonOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const SessionEnded& ended) {
    // Exceptions of other types pass on to the test.
    return ended.reason;
  }
  return std::nullopt;
}

}  // namespace taviron::fixtures
