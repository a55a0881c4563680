// A session on a fake machine for the dual-console tests, with readers for
// what the two sides show: the line's bytes and the local cells.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/fake/fake_machine.h"
#include "session/session.h"

namespace taviron::fixtures {

struct ConsoleBench {
  // The clock stands at 12:00:00 and the caller has an hour, so an unplanned
  // first clock check neither warns nor ends the session.
  explicit ConsoleBench(bool remote = true);

  fake::FakeMachine machine;
  Session session{machine.platform};

  // Puts the session clock in step with the fake clock (the first check done).
  void StartClock();

  const std::string& Sent() const { return machine.line.sent; }
  // The characters of `length` cells of a local row from `column`.
  std::string Cells(int row, int column, int length) const;
  // One letter per cell of a local row, naming its colour pair (see ColourCode).
  std::string Colours(int row, int column, int length) const;
};

// A remote session whose line notes, for every group of bytes sent, what the
// local screen showed at that moment: tests of the order of the two copies.
// Keys come from the local keyboard (the script's line bytes reach the
// machine's own line, not this one).
struct WatchedBench {
  WatchedBench();

  struct Sending {
    std::string bytes;
    std::string screenBefore;  // the 25 local rows, joined
  };
  class WatchingLine : public fake::FakeSerialLine {
   public:
    explicit WatchingLine(const platform::ScreenModel& screen) : screen_(screen) {}
    void Send(std::string_view bytes) override;
    std::vector<Sending> sendings;

   private:
    const platform::ScreenModel& screen_;
  };

  fake::FakeMachine machine;
  WatchingLine line{machine.screen};
  platform::Platform platform;
  Session session{platform};

  // True when every sending that holds `text` came before the local screen
  // showed it.
  bool SentBeforeShown(const std::string& text) const;
};

// The letter for a colour pair in Colours(): 'k' black on grey, 'r' red on
// grey, 'b' light blue on blue, 'y' brown on black, 'w' grey on black (the
// screen's start), '?' any other pair.
char ColourCode(int foreground, int background);

// The reason a session ended with while running `action`; nothing when the
// action returned normally.
std::optional<EndReason> EndReasonOf(const std::function<void()>& action);

}  // namespace taviron::fixtures
