// The self-pipe behind SignalPipe: the handler stores the signal and writes
// one byte, which is all that is safe there; the waits do the rest.
#include "layers/process/signal_pipe.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace taviron::process {

namespace {

SignalPipe* catching = nullptr;

extern "C" void NoteCaughtSignal(int signo) {
  if (catching != nullptr) catching->Note(signo);
}

}  // namespace

SignalPipe::SignalPipe() {
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
}

SignalPipe::~SignalPipe() {
  for (const auto& [signo, action] : previous_) ::sigaction(signo, &action, nullptr);
  if (catching == this) catching = nullptr;
  for (int fd : pipe_) {
    if (fd >= 0) ::close(fd);
  }
}

void SignalPipe::Catch(std::initializer_list<int> signals) {
  catching = this;
  struct sigaction action {};
  action.sa_handler = NoteCaughtSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_NOCLDSTOP;
  for (int signo : signals) {
    struct sigaction before {};
    ::sigaction(signo, &action, &before);
    previous_.emplace_back(signo, before);
  }
  struct sigaction ignore {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  struct sigaction before {};
  ::sigaction(SIGPIPE, &ignore, &before);
  previous_.emplace_back(SIGPIPE, before);
}

void SignalPipe::Note(int signo) {
  const int savedErrno = errno;
  if (signo > 0 && signo < NSIG) pending_[signo] = 1;
  last_ = signo;
  const char byte = static_cast<char>(signo);
  // A full pipe loses only a wake-up: the pending flags keep the signal.
  if (pipe_[1] >= 0) {
    const ssize_t written = ::write(pipe_[1], &byte, 1);
    static_cast<void>(written);
  }
  errno = savedErrno;
}

std::vector<int> SignalPipe::Take() {
  char bytes[256];
  while (pipe_[0] >= 0 && ::read(pipe_[0], bytes, sizeof bytes) > 0) {
  }
  std::vector<int> taken;
  for (int signo = 1; signo < NSIG; ++signo) {
    if (pending_[signo] != 0) {
      pending_[signo] = 0;
      taken.push_back(signo);
    }
  }
  return taken;
}

}  // namespace taviron::process
