// Time of day, sleeps and the door's one wait for input: poll() on the local
// keyboard, the caller's line and the signal pipe, so an idle door uses no
// CPU.
#pragma once

#include <chrono>
#include <string>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/screen_model.h"

namespace taviron::platform::linux_host {

class LinuxSerialLine;
class SignalWatch;

class LinuxClock : public Clock {
 public:
  // `keyboardDescriptor` is what the keyboard reads from, -1 when there is no
  // terminal; `signals` may be null (no signal ends a wait).
  LinuxClock(const ScreenModel& screen, ScreenView& view, Keyboard& keyboard,
             int keyboardDescriptor, LinuxSerialLine& line, const SignalWatch* signals = nullptr);

  std::string TimeOfDay() override;
  void Sleep(double seconds) override;
  void WaitForInput(int timeoutMs) override;

 private:
  using Instant = std::chrono::steady_clock::time_point;
  // Shows the screen, then waits up to `length` for a local key, and for a
  // line byte too when `watchLine`; a signal ends it by throwing.
  void Wait(std::chrono::steady_clock::duration length, bool watchLine);
  // One poll until `deadline`; true when the wait is over: a key is being
  // typed or the poll failed.
  bool PollEnds(Instant deadline, bool watchLine);

  const ScreenModel& screen_;
  ScreenView& view_;
  Keyboard& keyboard_;
  int keyboardDescriptor_;
  LinuxSerialLine& line_;
  const SignalWatch* signals_;
};

}  // namespace taviron::platform::linux_host
