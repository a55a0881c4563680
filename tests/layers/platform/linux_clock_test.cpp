// The clock's waits: what ends them (a key, a line byte, a signal, the
// time-out), that they leave keys in place, and that they show the screen
// first.
#include "layers/platform/linux/clock/linux_clock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "layers/platform/fake/fake_machine.h"
#include "layers/platform/linux/line/linux_serial.h"
#include "layers/platform/linux/signals/linux_signals.h"
#include "tests/support/temp_dir.h"

namespace taviron::platform::linux_host {
namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using std::chrono::steady_clock;

// Far above any time-out used below that is meant to end early, so a wait
// that does not end early fails the test instead of passing slowly.
constexpr int kLongMs = 20000;

struct CountingView : ScreenView {
  void Present(const ScreenModel&) override { ++presents; }
  void Suspend() override {}
  void Resume() override {}
  int presents = 0;
};

// A keyboard whose descriptor is a pipe the test types into, a caller on a
// pseudo-terminal, and the clock over both.
class HostClock : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<fixtures::TempDir>("clock");
    work_ = temp_->Path();
    ASSERT_EQ(::pipe2(keys_, O_CLOEXEC | O_NONBLOCK), 0);
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    fs::create_symlink(::ptsname(master_), work_ / "COM1");
    line_ = std::make_unique<LinuxSerialLine>(work_.string());
    ASSERT_TRUE(line_->Open("COM1:9600,N,8,1,rs,ds,RB5000"));
    clock_ = std::make_unique<LinuxClock>(screen_, view_, keyboard_, keys_[0], *line_, &signals_);
  }
  void TearDown() override {
    clock_.reset();
    line_.reset();
    for (int fd : {keys_[0], keys_[1], master_}) {
      if (fd >= 0) ::close(fd);
    }
    temp_.reset();
  }

  // Runs `action` on another thread after a short delay while `wait` blocks.
  template <typename Wait>
  milliseconds TimeWithLateAction(Wait wait, std::function<void()> action) {
    std::thread late([&] {
      std::this_thread::sleep_for(milliseconds(100));
      action();
    });
    const auto start = steady_clock::now();
    wait();
    const auto elapsed = std::chrono::duration_cast<milliseconds>(steady_clock::now() - start);
    late.join();
    return elapsed;
  }

  void Type(const char* bytes) const {
    ASSERT_GT(::write(keys_[1], bytes, std::char_traits<char>::length(bytes)), 0);
  }
  std::size_t PendingKeyBytes() const {
    char buffer[16];
    const ssize_t n = ::read(keys_[0], buffer, sizeof buffer);
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }

  std::unique_ptr<fixtures::TempDir> temp_;
  fs::path work_;
  int keys_[2] = {-1, -1};
  int master_ = -1;
  ScreenModel screen_;
  CountingView view_;
  fake::FakeKeyboard keyboard_;
  SignalWatch signals_;
  std::unique_ptr<LinuxSerialLine> line_;
  std::unique_ptr<LinuxClock> clock_;
};

TEST_F(HostClock, TimeOfDayIsLocalHoursMinutesSeconds) {
  const std::string time = clock_->TimeOfDay();
  ASSERT_EQ(time.size(), 8u) << time;
  for (std::size_t i : {0u, 1u, 3u, 4u, 6u, 7u}) EXPECT_TRUE(std::isdigit(time[i])) << time;
  EXPECT_EQ(time[2], ':');
  EXPECT_EQ(time[5], ':');
  EXPECT_LT(std::stoi(time.substr(0, 2)), 24);
}

TEST_F(HostClock, WaitEndsWhenALineByteArrives) {
  const auto elapsed = TimeWithLateAction([&] { clock_->WaitForInput(kLongMs); },
                                          [&] { ASSERT_EQ(::write(master_, "k", 1), 1); });
  EXPECT_LT(elapsed, milliseconds(kLongMs / 2));
  EXPECT_EQ(line_->Waiting(), 1u);
  EXPECT_EQ(view_.presents, 1);
}

TEST_F(HostClock, WaitEndsWhenAKeyIsTypedAndLeavesItUnread) {
  const auto elapsed =
      TimeWithLateAction([&] { clock_->WaitForInput(kLongMs); }, [&] { Type("\x1b[A"); });
  EXPECT_LT(elapsed, milliseconds(kLongMs / 2));
  EXPECT_EQ(PendingKeyBytes(), 3u);
}

TEST_F(HostClock, WaitEndsAtOnceForInputAlreadyTaken) {
  // Decoded keys and received bytes that no descriptor shows any more.
  keyboard_.keys.push_back("a");
  auto start = steady_clock::now();
  clock_->WaitForInput(kLongMs);
  EXPECT_LT(steady_clock::now() - start, milliseconds(kLongMs / 2));

  keyboard_.keys.clear();
  ASSERT_EQ(::write(master_, "xy", 2), 2);
  const auto deadline = steady_clock::now() + milliseconds(kLongMs);
  while (line_->Waiting() < 2 && steady_clock::now() < deadline) {
    std::this_thread::sleep_for(milliseconds(1));
  }
  ASSERT_EQ(line_->Take(), 'x');  // "y" stays in the door's queue, the device is empty
  start = steady_clock::now();
  clock_->WaitForInput(kLongMs);
  EXPECT_LT(steady_clock::now() - start, milliseconds(kLongMs / 2));
  EXPECT_EQ(line_->Take(), 'y');
}

TEST_F(HostClock, WaitAndSleepLastTheirTimeWithoutInput) {
  auto start = steady_clock::now();
  clock_->WaitForInput(200);
  EXPECT_GE(steady_clock::now() - start, milliseconds(190));
  start = steady_clock::now();
  clock_->Sleep(0.2);
  EXPECT_GE(steady_clock::now() - start, milliseconds(190));
  EXPECT_EQ(view_.presents, 2);
}

TEST_F(HostClock, SleepIsEndedByAKeyButNotByTheLine) {
  ASSERT_EQ(::write(master_, "z", 1), 1);
  const auto elapsed =
      TimeWithLateAction([&] { clock_->Sleep(kLongMs / 1000.0); }, [&] { Type("q"); });
  EXPECT_LT(elapsed, milliseconds(kLongMs / 2));
  EXPECT_GE(elapsed, milliseconds(90));  // the byte from the line did not end it
  EXPECT_EQ(PendingKeyBytes(), 1u);

  keyboard_.keys.push_back("q");
  const auto start = steady_clock::now();
  clock_->Sleep(kLongMs / 1000.0);
  EXPECT_LT(steady_clock::now() - start, milliseconds(kLongMs / 2));
  EXPECT_EQ(keyboard_.keys.size(), 1u);  // not consumed
}

TEST_F(HostClock, ClosedTerminalDoesNotWakeEveryWait) {
  ::close(keys_[1]);  // the read end now reports a hang-up for ever
  keys_[1] = -1;
  const auto start = steady_clock::now();
  const std::clock_t cpuStart = std::clock();
  clock_->WaitForInput(300);
  const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  EXPECT_GE(steady_clock::now() - start, milliseconds(250));
  EXPECT_LT(cpuSeconds, 0.15);
}

TEST_F(HostClock, HostSignalsEndWaitsWithHostSignalled) {
  signals_.Install();
  int signo = 0;
  TimeWithLateAction(
      [&] {
        try {
          clock_->WaitForInput(kLongMs);
        } catch (const HostSignalled& signalled) {
          signo = signalled.signo;
        }
      },
      [] { ::kill(::getpid(), SIGTERM); });
  EXPECT_EQ(signo, SIGTERM);
  // Every later wait ends the same way, so nothing can block the way out.
  EXPECT_THROW(clock_->Sleep(kLongMs / 1000.0), HostSignalled);
  EXPECT_THROW(clock_->WaitForInput(0), HostSignalled);
}

}  // namespace
}  // namespace taviron::platform::linux_host
