// The clock: local time of day, sleeps ended by a local key, and the wait for
// input that the key loops block in.
#include "layers/platform/linux/clock/linux_clock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <ctime>

#include "layers/platform/linux/clock/idle_memory.h"
#include "layers/platform/linux/line/linux_serial.h"
#include "layers/platform/linux/signals/linux_signals.h"
#include "layers/process/poll_timeout.h"

namespace taviron::platform::linux_host {

LinuxClock::LinuxClock(const ScreenModel& screen, ScreenView& view, Keyboard& keyboard,
                       int keyboardDescriptor, LinuxSerialLine& line, const SignalWatch* signals,
                       WaitActivity* activity)
    : screen_(screen),
      view_(view),
      keyboard_(keyboard),
      keyboardDescriptor_(keyboardDescriptor),
      line_(line),
      signals_(signals),
      activity_(activity) {}

std::string LinuxClock::TimeOfDay() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  if (::localtime_r(&now, &local) == nullptr) return "00:00:00";
  char text[9];
  std::strftime(text, sizeof text, "%H:%M:%S", &local);
  return text;
}

bool LinuxClock::PollEnds(Instant deadline, bool watchLine) {
  const int timeout = process::MillisecondsUntil(deadline);

  // A sleep does not end for the caller's bytes, but it still watches the
  // line for its hang-up (reported whatever the events asked for).
  pollfd watched[4] = {{keyboardDescriptor_, POLLIN, 0},
                       {line_.InputDescriptor(), static_cast<short>(watchLine ? POLLIN : 0), 0},
                       {signals_ != nullptr ? signals_->Descriptor() : -1, POLLIN, 0},
                       {activity_ != nullptr ? activity_->Descriptor() : -1, POLLIN, 0}};
  const int ready = ::poll(watched, 4, timeout);
  if (ready < 0) {
    // A signal lands here as EINTR and is seen by the caller's next check;
    // any other failure ends the wait rather than looping on it.
    return errno != EINTR;
  }
  // The line's other side has closed: the line is gone for good.
  if ((watched[1].revents & (POLLHUP | POLLERR)) != 0) line_.HangUp();
  const short keyboard = watched[0].revents;
  if ((keyboard & (POLLHUP | POLLERR | POLLNVAL)) != 0) {
    // The terminal has gone: polling it again would wake at once for ever.
    keyboardDescriptor_ = -1;
  }
  // The wait goes on after the activity is served: the caller's next check
  // sees any key it took in.
  if ((watched[3].revents & POLLIN) != 0) activity_->Serve();
  return (keyboard & POLLIN) != 0;
}

void LinuxClock::Wait(std::chrono::steady_clock::duration length, bool watchLine) {
  // What the caller is to see goes out before the door sleeps, and before the
  // local screen shows the same step.
  line_.Flush();
  view_.Present(screen_);
  if (!startUpMemoryFreed_) {
    // Start-up (the files' buffers, the terminal's set-up) is over at the
    // first wait: what it used and freed goes back to the system once.
    startUpMemoryFreed_ = true;
    GiveBackFreedMemory();
  }
  const Instant deadline = std::chrono::steady_clock::now() + length;
  for (;;) {
    if (signals_ != nullptr) signals_->ThrowIfSignalled();
    // The keyboard may hold keys decoded earlier and the line bytes read
    // earlier, which no descriptor shows.
    if (keyboard_.KeyWaiting() || (watchLine && line_.Waiting() > 0)) return;
    if (std::chrono::steady_clock::now() >= deadline) return;
    if (PollEnds(deadline, watchLine)) return;
  }
}

void LinuxClock::Sleep(double seconds) {
  // A key being typed ends the sleep even before it is fully decoded; it
  // stays with the keyboard for whoever reads next.
  Wait(std::chrono::duration_cast<std::chrono::steady_clock::duration>(
           std::chrono::duration<double>(std::clamp(seconds, 0.0, 86400.0))),
       false);
}

void LinuxClock::WaitForInput(int timeoutMs) {
  // Line activity is looked at by Waiting(): bytes end the wait, a hang-up
  // takes the line out of the poll.
  Wait(std::chrono::milliseconds(std::max(timeoutMs, 0)), true);
}

}  // namespace taviron::platform::linux_host
