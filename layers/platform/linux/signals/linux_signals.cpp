// The door's host signals, caught through the process layer's signal pipe.
#include "layers/platform/linux/signals/linux_signals.h"

#include <csignal>

#include "layers/platform/clock.h"

namespace taviron::platform::linux_host {

void SignalWatch::Install() {
  pipe_.Catch({SIGHUP, SIGTERM, SIGINT});
}

void SignalWatch::NotifyLineGone() {
  // A signal that came first keeps its own account of the end.
  if (pipe_.Last() != 0) return;
  lineGone_ = true;
  pipe_.Note(SIGHUP);
}

void SignalWatch::ThrowIfSignalled() const {
  const int signo = pipe_.Last();
  if (signo != 0) throw HostSignalled{signo, lineGone_};
}

}  // namespace taviron::platform::linux_host
