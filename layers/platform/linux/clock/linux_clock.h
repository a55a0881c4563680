// Time of day, sleeps and the door's one wait for input: poll() on the local
// keyboard, the caller's line and the signal pipe, so an idle door uses no
// CPU.
#pragma once

#include <chrono>
#include <string>

#include "layers/platform/clock.h"
#include "layers/platform/keyboard.h"
#include "layers/platform/screen_model.h"

namespace taviron::platform::linux_host {

class LinuxSerialLine;
class SignalWatch;

// Work a console does inside the door's waits besides its keys, such as
// serving a socket: its descriptor is polled with the others, and Serve runs
// when it is ready. Keys that Serve takes in show through the keyboard.
class WaitActivity {
 public:
  virtual ~WaitActivity() = default;
  virtual int Descriptor() const = 0;
  // Does what is ready without blocking.
  virtual void Serve() = 0;
};

class LinuxClock : public Clock {
 public:
  // `keyboardDescriptor` is what the keyboard reads from, -1 when there is no
  // terminal; `signals` may be null (no signal ends a wait), and so may
  // `activity` (nothing else to serve).
  LinuxClock(const ScreenModel& screen, ScreenView& view, Keyboard& keyboard,
             int keyboardDescriptor, LinuxSerialLine& line, const SignalWatch* signals = nullptr,
             WaitActivity* activity = nullptr);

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
  WaitActivity* activity_;
  bool startUpMemoryFreed_ = false;
};

}  // namespace taviron::platform::linux_host
