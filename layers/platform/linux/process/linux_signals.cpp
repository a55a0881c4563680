// The self-pipe behind SignalWatch: the handlers only store the signal and
// write one byte, which is all that is safe there; the waits do the rest.
#include "layers/platform/linux/process/linux_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "layers/platform/clock.h"

namespace taviron::platform::linux_host {

namespace {

constexpr int kRoutedSignals[] = {SIGHUP, SIGTERM, SIGINT};

SignalWatch* routedTo = nullptr;

extern "C" void HandleHostSignal(int signo) {
  if (routedTo != nullptr) routedTo->Notify(signo);
}

}  // namespace

SignalWatch::SignalWatch() {
  if (::pipe2(pipe_, O_CLOEXEC | O_NONBLOCK) != 0) pipe_[0] = pipe_[1] = -1;
}

SignalWatch::~SignalWatch() {
  if (installed_) {
    for (int signo : kRoutedSignals) std::signal(signo, SIG_DFL);
    routedTo = nullptr;
  }
  for (int fd : pipe_) {
    if (fd >= 0) ::close(fd);
  }
}

void SignalWatch::Install() {
  routedTo = this;
  struct sigaction action {};
  action.sa_handler = HandleHostSignal;
  sigemptyset(&action.sa_mask);
  // No SA_RESTART: a blocking call returns EINTR and the wait looks again.
  action.sa_flags = 0;
  for (int signo : kRoutedSignals) ::sigaction(signo, &action, nullptr);
  std::signal(SIGPIPE, SIG_IGN);
  installed_ = true;
}

void SignalWatch::Notify(int signo) {
  const int savedErrno = errno;
  signo_ = signo;
  const char byte = static_cast<char>(signo);
  // The pipe is never drained, so it stays readable; a full pipe loses
  // nothing that matters.
  if (pipe_[1] >= 0) {
    const ssize_t written = ::write(pipe_[1], &byte, 1);
    static_cast<void>(written);
  }
  errno = savedErrno;
}

void SignalWatch::NotifyLineGone() {
  // A signal that came first keeps its own account of the end.
  if (signo_ != 0) return;
  lineGone_ = true;
  Notify(SIGHUP);
}

void SignalWatch::ThrowIfSignalled() const {
  const int signo = signo_;
  if (signo != 0) throw HostSignalled{signo, lineGone_};
}

}  // namespace taviron::platform::linux_host
