// Signals from the host (hang-up, terminate, interrupt) turned into a
// descriptor that the door's waits poll beside the keyboard and the line.
#pragma once

#include "layers/process/signal_pipe.h"

namespace taviron::platform::linux_host {

class SignalWatch {
 public:
  // Nothing is routed to the watch until Install; the default handling of
  // the routed signals comes back when it is destroyed.
  SignalWatch() = default;
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Routes SIGHUP, SIGTERM and SIGINT of the process to this watch and ignores
  // SIGPIPE, so that a write to a closed pipe or socket fails instead of
  // killing the door.
  void Install();
  // Notes `signo` as if it had come; safe inside a signal handler.
  void Notify(int signo) { pipe_.Note(signo); }
  // The caller's line is gone for good: the waits end as for SIGHUP, and
  // what they throw says that the line went rather than a signal came.
  void NotifyLineGone();
  // Readable from the first signal on, for ever: nothing drains it. -1 when
  // the pipe could not be made.
  int Descriptor() const { return pipe_.Descriptor(); }
  // True once a routed signal has come.
  bool Signalled() const { return pipe_.Last() != 0; }
  // Throws HostSignalled for the last signal once one has come.
  void ThrowIfSignalled() const;

 private:
  process::SignalPipe pipe_;
  bool lineGone_ = false;
};

}  // namespace taviron::platform::linux_host
