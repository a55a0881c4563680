// Time of day, sleeping and waiting for input.
#pragma once

#include <string>

namespace taviron::platform {

// Thrown by a wait when the host asked the door to stop (hang-up, terminate,
// interrupt), so that the door can release the line and the terminal on its
// way out.
struct HostSignalled {
  int signo = 0;
  // The caller's line is gone for good (its other side closed); the door
  // ends as on a hang-up signal, signo being SIGHUP.
  bool lineGone = false;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // Local time of day as "hh:mm:ss".
  virtual std::string TimeOfDay() = 0;
  // Sleeps, ended early by a local key, which stays in the keyboard queue.
  virtual void Sleep(double seconds) = 0;
  // Blocks until a local key or a byte from the line is waiting, or until
  // `timeoutMs` milliseconds have passed. Brings the local display up to date
  // first, so an idle door shows its latest screen and costs no CPU.
  virtual void WaitForInput(int timeoutMs) = 0;
};

}  // namespace taviron::platform
