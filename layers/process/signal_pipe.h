// The one way this project's programs catch signals: a handler that notes
// the signal and writes one byte into a pipe, which every wait polls beside
// its other descriptors. Handlers are installed without SA_RESTART, so a
// blocking call returns EINTR and its caller looks at the pipe.
#pragma once

#include <csignal>
#include <initializer_list>
#include <vector>

namespace taviron::process {

class SignalPipe {
 public:
  // Creates the pipe; nothing is caught until Catch.
  SignalPipe();
  // Puts back what the caught signals did before Catch.
  ~SignalPipe();
  SignalPipe(const SignalPipe&) = delete;
  SignalPipe& operator=(const SignalPipe&) = delete;

  // Routes `signals` of the process to this pipe (one pipe catches at a
  // time) and ignores SIGPIPE, so that a write to a closed pipe or socket
  // fails instead of ending the program. SIGCHLD is noted only for children
  // that end, not for those that stop.
  void Catch(std::initializer_list<int> signals);
  // What a handler does; safe inside one, and usable to note a signal that
  // did not come from the kernel.
  void Note(int signo);

  // Readable from the first signal on until Take drains it; -1 when the
  // pipe could not be made.
  int Descriptor() const { return pipe_[0]; }
  // The last signal noted, 0 before the first; Take leaves it.
  int Last() const { return last_; }
  // The signals noted since the last Take, each once, in ascending order;
  // the pipe is empty afterwards.
  std::vector<int> Take();

 private:
  int pipe_[2] = {-1, -1};
  volatile std::sig_atomic_t last_ = 0;
  volatile std::sig_atomic_t pending_[NSIG] = {};
  std::vector<std::pair<int, struct sigaction>> previous_;
};

}  // namespace taviron::process
