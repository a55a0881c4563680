// The one way signals are caught: each caught signal makes the pipe
// readable and is taken once; what the signals did before comes back.
#include "layers/process/signal_pipe.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>

namespace taviron::process {
namespace {

bool Readable(int fd) {
  pollfd watched{fd, POLLIN, 0};
  return ::poll(&watched, 1, 0) == 1;
}

volatile std::sig_atomic_t before = 0;
extern "C" void HandlerBefore(int signo) {
  before = signo;
}

TEST(SignalPipe, EachCaughtSignalIsTakenOnceAndTheOldHandlingComesBack) {
  std::signal(SIGUSR1, HandlerBefore);
  {
    SignalPipe pipe;
    pipe.Catch({SIGUSR1, SIGUSR2});
    EXPECT_FALSE(Readable(pipe.Descriptor()));
    ::raise(SIGUSR2);
    ::raise(SIGUSR1);
    ::raise(SIGUSR1);
    EXPECT_TRUE(Readable(pipe.Descriptor()));
    EXPECT_EQ(pipe.Take(), (std::vector<int>{SIGUSR1, SIGUSR2}));
    EXPECT_FALSE(Readable(pipe.Descriptor()));
    EXPECT_TRUE(pipe.Take().empty());
    EXPECT_EQ(pipe.Last(), SIGUSR1);
    // A signal noted by the program itself is taken the same way.
    pipe.Note(SIGHUP);
    EXPECT_EQ(pipe.Take(), std::vector<int>{SIGHUP});
    EXPECT_EQ(before, 0);
  }
  ::raise(SIGUSR1);
  EXPECT_EQ(before, SIGUSR1);
  std::signal(SIGUSR1, SIG_DFL);
}

}  // namespace
}  // namespace taviron::process
