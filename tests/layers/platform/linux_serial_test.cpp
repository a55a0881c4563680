// The serial layer over a real pseudo-terminal pair: the door's end is the
// slave, reached through a COM1 entry in a temporary working directory, and
// the test plays the caller on the master.
#include "layers/platform/linux/line/linux_serial.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "layers/platform/fake/fake_machine.h"
#include "layers/platform/linux/clock/linux_clock.h"
#include "tests/support/temp_dir.h"

namespace taviron::platform::linux_host {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

constexpr const char* kRequest = "COM1:2400,N,8,1,rs,ds,RB5000";
constexpr auto kPatience = std::chrono::seconds(10);  // only to keep a broken build from hanging

std::string EveryByteValue() {
  std::string bytes;
  for (int value = 0; value < 256; ++value) bytes += static_cast<char>(value);
  return bytes;
}

std::string Pattern(std::size_t length) {
  std::string bytes;
  for (std::size_t i = 0; i < length; ++i) bytes += static_cast<char>(i % 251);
  return bytes;
}

bool Eventually(const std::function<bool()>& done) {
  const auto deadline = steady_clock::now() + kPatience;
  while (!done()) {
    if (steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class PtyLine : public ::testing::Test {
 protected:
  void SetUp() override {
    temp_ = std::make_unique<fixtures::TempDir>("serial");
    work_ = temp_->Path();
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(::grantpt(master_), 0);
    ASSERT_EQ(::unlockpt(master_), 0);
    fs::create_symlink(::ptsname(master_), work_ / "COM1");
    line_ = std::make_unique<LinuxSerialLine>(work_.string());
  }
  void TearDown() override {
    line_.reset();
    CloseMaster();
    temp_.reset();
  }

  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  // Reads `count` bytes the door sent, or what came before the patience ran out.
  std::string ReadFromMaster(std::size_t count) const {
    std::string got;
    const auto deadline = steady_clock::now() + kPatience;
    while (got.size() < count && steady_clock::now() < deadline) {
      pollfd watched{master_, POLLIN, 0};
      if (::poll(&watched, 1, 100) <= 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(master_, buffer, std::min(sizeof buffer, count - got.size()));
      if (n > 0) got.append(buffer, static_cast<std::size_t>(n));
    }
    return got;
  }

  // Writes what the master accepts now; returns how many bytes.
  std::size_t WriteToMaster(std::string_view bytes) const {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }

  // Sends single bytes until the device takes no more and bytes stay queued.
  std::string FillUntilQueued() {
    std::string sent;
    while (line_->TransmitFree() == kTransmitQueueSize && sent.size() < (1u << 22)) {
      sent += static_cast<char>(sent.size() % 251);
      line_->Send(sent.substr(sent.size() - 1));
    }
    return sent;
  }

  std::unique_ptr<fixtures::TempDir> temp_;
  fs::path work_;
  int master_ = -1;
  std::unique_ptr<LinuxSerialLine> line_;
};

TEST_F(PtyLine, EveryByteValuePassesUnchangedBothWays) {
  ASSERT_TRUE(line_->Open(kRequest));
  const std::string bytes = EveryByteValue();

  line_->Send(bytes);
  line_->Drain();
  EXPECT_EQ(line_->TransmitFree(), kTransmitQueueSize);
  EXPECT_EQ(ReadFromMaster(bytes.size()), bytes);
  pollfd more{master_, POLLIN, 0};
  EXPECT_EQ(::poll(&more, 1, 100), 0);  // nothing added, such as a LF after the CR

  ASSERT_EQ(WriteToMaster(bytes), bytes.size());
  ASSERT_TRUE(Eventually([&] { return line_->Waiting() >= bytes.size(); }));
  std::string received;
  while (auto byte = line_->Take()) received += static_cast<char>(*byte);
  EXPECT_EQ(received, bytes);
  EXPECT_EQ(line_->Waiting(), 0u);
}

TEST_F(PtyLine, SettingsAreRawWithoutHandshake) {
  struct Case {
    const char* request;
    speed_t speed;
    bool twoStopBits;  // 1.5 asks for two on this host
  };
  const Case cases[] = {
      {"COM1:19200,N,8,1,rs,ds,RB5000", B19200, false},
      {"COM1:75,E,7,1.5,rs,ds,RB5000", B75, true},
      {"com1:1800,M,8,2", B1800, true},
      {"COM1:300,S,5,1", B300, false},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(line_->Open(c.request)) << c.request;
    termios applied{};
    // The master reports the slave's settings.
    ASSERT_EQ(::tcgetattr(master_, &applied), 0);
    EXPECT_EQ(::cfgetospeed(&applied), c.speed) << c.request;
    EXPECT_EQ(::cfgetispeed(&applied), c.speed) << c.request;
    EXPECT_EQ((applied.c_cflag & CSTOPB) != 0, c.twoStopBits) << c.request;
    EXPECT_NE(applied.c_cflag & CLOCAL, 0u) << c.request;
    EXPECT_NE(applied.c_cflag & CREAD, 0u) << c.request;
    EXPECT_EQ(applied.c_cflag & CRTSCTS, 0u) << c.request;
    EXPECT_EQ(applied.c_iflag & (IXON | IXOFF | ICRNL | INLCR | IGNCR | ISTRIP), 0u) << c.request;
    EXPECT_EQ(applied.c_oflag & OPOST, 0u) << c.request;
    EXPECT_EQ(applied.c_lflag & (ECHO | ICANON | ISIG | IEXTEN), 0u) << c.request;
    line_->Close();
  }
}

// The device gets back the settings it had before the door opened it, a
// line's usual cooked settings and a set of the host's own alike.
TEST_F(PtyLine, CloseGivesTheDeviceBackItsSettings) {
  termios cooked{};
  ASSERT_EQ(::tcgetattr(master_, &cooked), 0);
  termios hosts = cooked;
  hosts.c_lflag &= ~ECHO;
  hosts.c_iflag |= IXON;
  ::cfsetispeed(&hosts, B9600);
  ::cfsetospeed(&hosts, B9600);
  for (const termios& before : {cooked, hosts}) {
    ASSERT_EQ(::tcsetattr(master_, TCSANOW, &before), 0);
    for (const char* request : {kRequest, "COM1:300,E,7,2"}) {
      ASSERT_TRUE(line_->Open(request)) << request;
      termios during{};
      ASSERT_EQ(::tcgetattr(master_, &during), 0);
      EXPECT_EQ(during.c_lflag & ECHO, 0u) << request;
      line_->Close();
      termios after{};
      ASSERT_EQ(::tcgetattr(master_, &after), 0);
      EXPECT_EQ(after.c_iflag, before.c_iflag) << request;
      EXPECT_EQ(after.c_oflag, before.c_oflag) << request;
      EXPECT_EQ(after.c_cflag, before.c_cflag) << request;
      EXPECT_EQ(after.c_lflag, before.c_lflag) << request;
      EXPECT_EQ(::cfgetospeed(&after), ::cfgetospeed(&before)) << request;
    }
  }
}

// Whoever watches the line learns the port before a byte can go to it, and
// 0 for a session that stays local; a request that cannot be served tells
// nothing.
TEST_F(PtyLine, TheWatcherLearnsWhichLineTheSessionUses) {
  std::vector<int> told;
  line_->WatchUse([&](int port) {
    told.push_back(port);
    EXPECT_EQ(line_->InputDescriptor(), -1) << "already open for port " << port;
  });
  EXPECT_FALSE(line_->Open("COM3:2400,N,8,1"));
  EXPECT_TRUE(told.empty());
  ASSERT_TRUE(line_->Open(kRequest));
  line_->Close();
  line_->StayLocal();
  EXPECT_EQ(told, (std::vector<int>{1, 0}));
}

TEST_F(PtyLine, DescriptorIsNotInheritedByPrograms) {
  ASSERT_TRUE(line_->Open(kRequest));
  ASSERT_GE(line_->InputDescriptor(), 0);
  EXPECT_NE(::fcntl(line_->InputDescriptor(), F_GETFD) & FD_CLOEXEC, 0);
  line_->Close();
  EXPECT_EQ(line_->InputDescriptor(), -1);
}

TEST_F(PtyLine, RequestsAndEntriesThatCannotBeServedFail) {
  EXPECT_FALSE(line_->Open("COM3:2400,N,8,1,rs,ds,RB5000"));
  EXPECT_FALSE(line_->Open("COM1:38400,N,8,1,rs,ds,RB5000"));
  EXPECT_FALSE(line_->Open("COM1:2400,X,8,1"));
  EXPECT_FALSE(line_->Open("COM1:2400,N,9,1"));

  fs::remove(work_ / "COM1");
  std::ofstream(work_ / "plain.txt") << "not a terminal";
  fs::create_symlink(work_ / "plain.txt", work_ / "COM1");
  EXPECT_FALSE(line_->Open(kRequest));

  fs::remove(work_ / "COM1");
  fs::create_symlink(work_ / "nothing-here", work_ / "COM1");
  EXPECT_FALSE(line_->Open(kRequest));  // an entry that exists is used, even a dead one

  // A failed open leaves a closed line that ignores use.
  line_->Send("x");
  EXPECT_EQ(line_->Waiting(), 0u);
  EXPECT_EQ(line_->TransmitFree(), kTransmitQueueSize);
  line_->Drain();
}

TEST_F(PtyLine, PortsMapToEntriesOrSerialDevices) {
  EXPECT_EQ(line_->DevicePath(1), (work_ / "COM1").string());
  EXPECT_EQ(line_->DevicePath(2), "/dev/ttyS1");
  fs::create_symlink("/dev/null", work_ / "COM2");
  EXPECT_EQ(line_->DevicePath(2), (work_ / "COM2").string());
  EXPECT_EQ(line_->DevicePath(3), "");
}

TEST_F(PtyLine, TransmitQueueHoldsWhatTheDeviceDoesNotTake) {
  ASSERT_TRUE(line_->Open(kRequest));
  // The caller reads nothing yet, so the device fills and bytes stay queued.
  std::string sent = FillUntilQueued();
  ASSERT_EQ(line_->TransmitFree(), kTransmitQueueSize - 1);
  const std::string more = Pattern(100);
  line_->Send(more);
  sent += more;
  EXPECT_EQ(line_->TransmitFree(), kTransmitQueueSize - 101);

  std::string received;
  std::thread caller([&] { received = ReadFromMaster(sent.size()); });
  line_->SendQueued();
  EXPECT_EQ(line_->TransmitFree(), kTransmitQueueSize);
  caller.join();
  EXPECT_EQ(received, sent);
}

TEST_F(PtyLine, SendWaitsWhileTheQueueIsFullAndLosesNothing) {
  ASSERT_TRUE(line_->Open(kRequest));
  const std::string bytes = Pattern(200000);  // far more than device and queue hold
  std::string received;
  std::thread caller([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    received = ReadFromMaster(bytes.size());
  });
  line_->Send(bytes);
  line_->SendQueued();
  caller.join();
  EXPECT_EQ(received.size(), bytes.size());
  EXPECT_TRUE(received == bytes);
}

TEST_F(PtyLine, CloseSendsWhatIsStillQueued) {
  ASSERT_TRUE(line_->Open(kRequest));
  std::string sent = FillUntilQueued();
  sent += Pattern(300);
  line_->Send(Pattern(300));
  std::string received;
  std::thread caller([&] { received = ReadFromMaster(sent.size()); });
  line_->Close();
  caller.join();
  EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size();
}

TEST_F(PtyLine, ReceiveQueueStopsAtItsSizeAndTheRestWaitsInTheDevice) {
  ASSERT_TRUE(line_->Open(kRequest));
  const std::string bytes = Pattern(kReceiveQueueSize + 1000);
  std::size_t written = 0;
  ASSERT_TRUE(Eventually([&] {
    written += WriteToMaster(std::string_view(bytes).substr(written));
    return line_->Waiting() == kReceiveQueueSize && written == bytes.size();
  }));
  EXPECT_EQ(line_->Waiting(), kReceiveQueueSize);

  std::string received;
  ASSERT_TRUE(Eventually([&] {
    while (auto byte = line_->Take()) received += static_cast<char>(*byte);
    return received.size() >= bytes.size();
  }));
  EXPECT_TRUE(received == bytes);
}

// The door's view and keyboard while it waits; nothing is typed.
struct QuietConsole : ScreenView {
  void Present(const ScreenModel&) override {}
  void Suspend() override {}
  void Resume() override {}
};

TEST_F(PtyLine, ClosedOtherEndNeitherBlocksNorWakesTheDoor) {
  ASSERT_TRUE(line_->Open(kRequest));
  ASSERT_EQ(WriteToMaster("x"), 1u);
  ASSERT_TRUE(Eventually([&] { return line_->Waiting() == 1; }));
  CloseMaster();

  // What was received before stays; then the line goes quiet.
  EXPECT_EQ(line_->Take(), 'x');
  EXPECT_TRUE(Eventually([&] { return line_->Waiting() == 0 && line_->InputDescriptor() == -1; }));
  EXPECT_EQ(line_->Take(), std::nullopt);

  // Sending to nobody neither blocks nor fails.
  line_->Send(Pattern(100000));
  line_->Drain();
  EXPECT_EQ(line_->TransmitFree(), kTransmitQueueSize);

  // A wait for input sleeps through its time-out instead of waking at once
  // over and over: it takes the time but hardly any processor time.
  ScreenModel screen;
  QuietConsole view;
  fake::FakeKeyboard keyboard;
  LinuxClock clock(screen, view, keyboard, -1, *line_);
  const auto start = steady_clock::now();
  const std::clock_t cpuStart = std::clock();
  clock.WaitForInput(300);
  const double cpuSeconds = static_cast<double>(std::clock() - cpuStart) / CLOCKS_PER_SEC;
  EXPECT_GE(steady_clock::now() - start, std::chrono::milliseconds(250));
  EXPECT_LT(cpuSeconds, 0.15);
}

}  // namespace
}  // namespace taviron::platform::linux_host
