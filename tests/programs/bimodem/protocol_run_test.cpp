// The relay between a program and the caller's line, on a socket pair as the
// line: bytes pass both ways, and a program left waiting for a caller who
// never answers is stopped without the relay waking up meanwhile.
#include "programs/bimodem/protocol_run.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <thread>

namespace taviron::bimodem {
namespace {

// Counts the relay's passes and keeps what went each way.
class CountingWatch : public LineWatch {
 public:
  void ToLine(std::string_view bytes, Time) override { toLine += bytes; }
  void FromLine(std::string_view bytes, Time) override { fromLine += bytes; }
  void ProgramSays(std::string_view) override {}
  void Tick(Time) override { ++ticks; }
  std::string toLine;
  std::string fromLine;
  int ticks = 0;
};

class ProtocolRun : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends_), 0);
  }
  void TearDown() override {
    ::close(ends_[0]);
    if (ends_[1] >= 0) ::close(ends_[1]);
  }
  int ends_[2] = {-1, -1};  // the relay's line, the caller's end
};

TEST_F(ProtocolRun, AProgramNobodyAnswersIsStoppedWithoutTheRelayWakingMeanwhile) {
  CountingWatch watch;
  const ProtocolResult result = RunOverLine(ends_[0], {"cat"}, "/", 1, watch);
  EXPECT_FALSE(result.answered);
  EXPECT_FALSE(result.succeeded);  // ended by the stop's SIGTERM
  // A pass for the start, the time-out, the program's end and its closed
  // error pipe; a relay that woke on a clock would make ten a second.
  EXPECT_LE(watch.ticks, 5);
}

TEST_F(ProtocolRun, BytesPassBothWaysUntilTheCallersSideCloses) {
  CountingWatch watch;
  std::string echoed;
  std::thread caller([&] {
    const std::string ping = "ping\n";
    ASSERT_EQ(::write(ends_[1], ping.data(), ping.size()), static_cast<ssize_t>(ping.size()));
    char buffer[16];
    while (echoed.size() < ping.size()) {
      const ssize_t got = ::read(ends_[1], buffer, sizeof buffer);
      if (got <= 0) break;
      echoed.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(ends_[1]);
    ends_[1] = -1;
  });
  const ProtocolResult result = RunOverLine(ends_[0], {"cat"}, "/", 30, watch);
  caller.join();
  EXPECT_TRUE(result.answered);
  EXPECT_EQ(echoed, "ping\n");
  EXPECT_EQ(watch.fromLine, "ping\n");
  EXPECT_EQ(watch.toLine, "ping\n");
}

}  // namespace
}  // namespace taviron::bimodem
