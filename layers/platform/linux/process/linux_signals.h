// Signals from the host (hang-up, terminate, interrupt) turned into a
// descriptor that the door's waits poll beside the keyboard and the line.
#pragma once

#include <csignal>

namespace taviron::platform::linux_host {

class SignalWatch {
 public:
  // Creates the self-pipe; nothing is routed to it until Install.
  SignalWatch();
  // Puts the default handling of the routed signals back when installed.
  ~SignalWatch();
  SignalWatch(const SignalWatch&) = delete;
  SignalWatch& operator=(const SignalWatch&) = delete;

  // Routes SIGHUP, SIGTERM and SIGINT of the process to this watch and ignores
  // SIGPIPE, so that a write to a closed pipe or socket fails instead of
  // killing the door.
  void Install();
  // What the handlers do; safe inside a signal handler.
  void Notify(int signo);
  // The caller's line is gone for good: the waits end as for SIGHUP, and
  // what they throw says that the line went rather than a signal came.
  void NotifyLineGone();
  // Readable from the first signal on; -1 when the pipe could not be made.
  int Descriptor() const { return pipe_[0]; }
  // True once a routed signal has come.
  bool Signalled() const { return signo_ != 0; }
  // Throws HostSignalled for the last signal once one has come.
  void ThrowIfSignalled() const;

 private:
  int pipe_[2] = {-1, -1};
  volatile std::sig_atomic_t signo_ = 0;
  bool lineGone_ = false;
  bool installed_ = false;
};

}  // namespace taviron::platform::linux_host
