// The line's transmit queue on a real pseudo-terminal: how many write() calls
// the door makes for its screens (one per screen, before the door waits, and
// one more for each time the 512-byte queue fills), that the bytes and their
// order stay those the door sends, and that no byte is held back while the
// door waits.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "door/app/door.h"
#include "door/dual_console/console.h"
#include "layers/platform/fake/fake_machine.h"
#include "layers/platform/linux/clock/linux_clock.h"
#include "layers/platform/linux/line/linux_serial.h"
#include "layers/platform/linux/shell/line_first_shell.h"
#include "tests/support/area_fixtures.h"
#include "tests/support/bbs_fixtures.h"
#include "tests/support/transfer_fixtures.h"

namespace taviron::platform::linux_host {
namespace {

namespace fs = std::filesystem;
using std::chrono::steady_clock;

constexpr const char* kRequest = "COM1:2400,N,8,1,rs,ds,RB5000";

// The Linux line, with every write() it makes to the device recorded.
class WriteRecordingLine : public LinuxSerialLine {
 public:
  using LinuxSerialLine::LinuxSerialLine;
  std::vector<std::string> writes;  // the bytes each write() handed over

 protected:
  ssize_t WriteDevice(const char* bytes, std::size_t count) override {
    const ssize_t written = LinuxSerialLine::WriteDevice(bytes, count);
    writes.emplace_back(bytes, count);
    // A device that took only part would make more writes than the queue
    // asks for; the caller's end below always has room, so say so if not.
    EXPECT_EQ(written, static_cast<ssize_t>(count)) << "the device took only part";
    return written;
  }
};

// Output goes to both the fake line (which records what is sent and where
// the door drains) and the spy line on the pseudo-terminal; input comes from
// the fake line, which the fake clock's script fills.
class TeeLine : public SerialLine {
 public:
  TeeLine(fake::FakeSerialLine& fake, WriteRecordingLine& spy) : fake_(fake), spy_(spy) {}
  bool Open(std::string_view request) override { return fake_.Open(request) && spy_.Open(request); }
  void Send(std::string_view bytes) override {
    fake_.Send(bytes);
    spy_.Send(bytes);
  }
  std::size_t TransmitFree() override { return spy_.TransmitFree(); }
  void Drain() override {
    fake_.Drain();
    spy_.Drain();
  }
  std::size_t Waiting() override { return fake_.Waiting(); }
  std::optional<std::uint8_t> Take() override { return fake_.Take(); }
  void Close() override {
    fake_.Close();
    spy_.Close();
  }

 private:
  fake::FakeSerialLine& fake_;
  WriteRecordingLine& spy_;
};

// A pseudo-terminal whose slave is COM1 of a temporary working directory;
// a thread plays the caller and reads everything the door sends.
class PtyCaller {
 public:
  PtyCaller() {
    char name[] = "/tmp/taviron-queue-XXXXXX";
    if (::mkdtemp(name) == nullptr) std::abort();
    work_ = name;
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) std::abort();
    fs::create_symlink(::ptsname(master_), work_ / "COM1");
    reader_ = std::thread([this] { Read(); });
  }
  ~PtyCaller() {
    stop_ = true;
    reader_.join();
    ::close(master_);
    fs::remove_all(work_);
  }

  std::string WorkingDirectory() const { return work_.string(); }

  // What has arrived so far, after waiting up to `patience` for `count` bytes.
  std::string Received(std::size_t count = 0,
                       std::chrono::milliseconds patience = std::chrono::milliseconds(0)) {
    const auto deadline = steady_clock::now() + patience;
    for (;;) {
      {
        std::lock_guard<std::mutex> lock(mutex_);
        if (received_.size() >= count || steady_clock::now() >= deadline) return received_;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  // What the master holds now, read at once (for a test that reads without
  // the thread's help it is stopped first).
  void StopReading() {
    stop_ = true;
    reader_.join();
    reader_ = std::thread([] {});
  }
  std::string ReadNow() {
    std::string got;
    char buffer[4096];
    ssize_t n;
    while ((n = ::read(master_, buffer, sizeof buffer)) > 0)
      got.append(buffer, static_cast<std::size_t>(n));
    return got;
  }

 private:
  void Read() {
    while (!stop_) {
      pollfd watched{master_, POLLIN, 0};
      if (::poll(&watched, 1, 10) <= 0) continue;
      char buffer[65536];
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) {
        std::lock_guard<std::mutex> lock(mutex_);
        received_.append(buffer, static_cast<std::size_t>(n));
      }
    }
  }

  fs::path work_;
  int master_ = -1;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string received_;
  std::thread reader_;
};

// The writes a 512-byte queue makes of `sent` when it is emptied at each of
// `marks` (the waits): every stretch between two marks in pieces of 512 bytes
// (a full queue) and the rest.
std::vector<std::string> QueueWrites(const std::string& sent, std::vector<std::size_t> marks) {
  marks.push_back(sent.size());
  std::sort(marks.begin(), marks.end());
  std::vector<std::string> writes;
  std::size_t start = 0;
  for (std::size_t mark : marks) {
    for (; start + kTransmitQueueSize < mark; start += kTransmitQueueSize)
      writes.push_back(sent.substr(start, kTransmitQueueSize));
    if (mark > start) writes.push_back(sent.substr(start, mark - start));
    start = std::max(start, mark);
  }
  return writes;
}

// A fake machine whose line output also goes through the spy line.
struct QueuedDoor {
  QueuedDoor()
      : spy(caller.WorkingDirectory()), tee(m.line, spy), platform{m.files,  m.files,    tee,
                                                                   m.screen, m.keyboard, m.clock,
                                                                   m.shell,  m.memory,   m.beeper,
                                                                   m.log} {
    // The real clock hands the queue to the device before every wait.
    m.clock.onWait = [this] {
      waitMarks.push_back(m.line.sent.size());
      spy.Flush();
    };
  }

  // A drain is no write point: only the waits (and a full queue) are.
  std::vector<std::string> ExpectedWrites() const { return QueueWrites(m.line.sent, waitMarks); }

  PtyCaller caller;
  fake::FakeMachine m;
  WriteRecordingLine spy;
  TeeLine tee;
  Platform platform;
  std::vector<std::size_t> waitMarks;
};

// ---- one write per screen ---------------------------------------------------

struct ScreenCase {
  const char* what;
  void (*draw)(Session&);
  std::vector<std::string> writes;  // after the wait that ends the screen
};

void PrintTo(const ScreenCase& c, std::ostream* out) {
  *out << c.what;
}

class OneWritePerScreen : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(OneWritePerScreen, QueuedBytesGoOutInOneWriteAtTheWait) {
  QueuedDoor door;
  Session s(door.platform);
  s.remoteMode = true;
  // 12:00 already seen, an hour left: the clock checks of PrintAt stay quiet.
  door.m.clock.SetTime(12, 0, 0);
  s.clock.minutesAllowed = 60;
  s.clock.minutesUsed = 0;
  s.clock.lastMinuteStamp = "12:00";
  ASSERT_TRUE(door.tee.Open(kRequest));
  GetParam().draw(s);
  // Before the door waits, only a full queue has been written.
  for (const std::string& write : door.spy.writes) EXPECT_EQ(write.size(), kTransmitQueueSize);
  door.spy.Flush();  // what the clock does before every wait
  EXPECT_EQ(door.spy.writes, GetParam().writes);
  const std::string all = door.m.line.sent;
  EXPECT_EQ(door.caller.Received(all.size(), std::chrono::seconds(10)), all);
}

const std::string k600(600, 'x');

INSTANTIATE_TEST_SUITE_P(
    Screens, OneWritePerScreen,
    ::testing::Values(ScreenCase{"PositionTextAndLineEnd",
                                 [](Session& s) {
                                   dual_console::PrintAt(s, 3, 10, "abc", dual_console::kNewLine);
                                 },
                                 {"\x1b[3;10Habc\r\n\r"}},
                      ScreenCase{"PrintsAndColoursJoin",
                                 [](Session& s) {
                                   dual_console::SetColour(s, {14, 0, "33;40;1"});
                                   dual_console::PrintAt(s, 0, 1, "a", dual_console::kSameLine);
                                   dual_console::SetColour(s, {9, 0, "34;40"});
                                   dual_console::PrintAt(s, 2, 50, "b",
                                                         static_cast<dual_console::LineEnding>(1));
                                 },
                                 {"\x1b[33;40;1ma\x1b[34;40m\x1b[2;50Hb"}},
                      ScreenCase{"DrainsAreNoWritePoints",
                                 [](Session& s) {
                                   dual_console::ClearBoth(s);
                                   dual_console::DrainOutput(s);
                                   dual_console::ShowBoth(s, "line", true);
                                   dual_console::DrainOutput(s);
                                   dual_console::PrintAt(s, 4, 1, "more", dual_console::kSameLine);
                                 },
                                 {"\x1b[2Jline\r\n\r\x1b[4;1Hmore"}},
                      ScreenCase{"MoreThanTheQueueGoesOutWhenItIsFull",
                                 [](Session& s) {
                                   dual_console::PrintAt(s, 0, 1, k600, dual_console::kSameLine);
                                   dual_console::DrainOutput(s);
                                   dual_console::PrintAt(s, 0, 1, "y", dual_console::kSameLine);
                                 },
                                 {std::string(512, 'x'), std::string(88, 'x') + "y"}},
                      ScreenCase{"LocalModeWritesNothing",
                                 [](Session& s) {
                                   s.remoteMode = false;
                                   dual_console::PrintAt(s, 1, 1, "local", dual_console::kNewLine);
                                 },
                                 {}}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- whole screens -----------------------------------------------------------

// A session through the main menu, the area list (two pages, a name that is
// not found and its pause), a page of the locator, the statistics and the
// end: each screen, from one wait to the next, is one write() (a full queue
// aside), and the caller receives exactly what the door sent.
TEST(TransmitQueue, EachScreenOfASessionIsOneWrite) {
  QueuedDoor door;
  fixtures::Bbs bbs;
  bbs.drop.minutes = "32767";
  fixtures::PutBbs(door.m, bbs);
  door.m.files.Put("C:\\BBS\\FLSEARCH.BBS", fixtures::FlsearchFile(fixtures::OpenAreas(25)));
  door.m.files.Put("C:\\FILES\\F29.ZIP", std::string(10, 'z'));
  door.m.files.Put(fixtures::kLimitsPath, fixtures::LimitsFile({{0, 0, 0}}));
  door.m.clock.SetTime(12, 0, 0);
  door.m.clock.Script(
      fake::TypedByCaller("1\r1\rnothere\r\r"  // select: list, miss, end
                          "6f29.zip\r "        // locate: a page, then stop
                          "5\r"                // statistics
                          "7"));               // end

  app::RunTaviron(door.platform);

  ASSERT_TRUE(door.m.clock.script.empty()) << "the session did not take every key";
  ASSERT_FALSE(door.m.clock.sleeps.empty()) << "the not-found pause did not happen";
  const std::string& sent = door.m.line.sent;
  EXPECT_NE(sent.find("Area 25"), std::string::npos);
  EXPECT_NE(sent.find("F29.ZIP"), std::string::npos);
  // The door drains far more often than it waits: were a drain a write point
  // again, the writes would split at the drains.
  ASSERT_GT(door.m.line.drains.size(), door.waitMarks.size());
  EXPECT_EQ(door.spy.writes, door.ExpectedWrites());
  EXPECT_EQ(door.caller.Received(sent.size(), std::chrono::seconds(10)), sent);
}

// ---- waits -------------------------------------------------------------------

// The local screen as it is presented, with what the caller had received by
// then: the caller's copy must already be on the line.
struct CallerSnapshotView : ScreenView {
  explicit CallerSnapshotView(PtyCaller& caller) : caller_(caller) {}
  void Present(const ScreenModel&) override { seen.push_back(caller_.ReadNow()); }
  void Suspend() override {}
  void Resume() override {}
  std::vector<std::string> seen;

 private:
  PtyCaller& caller_;
};

TEST(TransmitQueue, NothingIsHeldBackAcrossAWait) {
  PtyCaller caller;
  caller.StopReading();
  WriteRecordingLine line(caller.WorkingDirectory());
  ASSERT_TRUE(line.Open(kRequest));
  ScreenModel screen;
  CallerSnapshotView view(caller);
  fake::FakeKeyboard keyboard;
  LinuxClock clock(screen, view, keyboard, -1, line);

  // Sent without a drain, as the not-found reaction sends before its pause.
  line.Send("\a\x1b[5;1H");
  clock.Sleep(0);
  line.Send("prompt");
  clock.WaitForInput(0);
  EXPECT_EQ(view.seen, (std::vector<std::string>{"\a\x1b[5;1H", "prompt"}));
  EXPECT_EQ(line.writes, (std::vector<std::string>{"\a\x1b[5;1H", "prompt"}));
}

TEST(TransmitQueue, TheQueueIsSentBeforeAnotherProgramRuns) {
  PtyCaller caller;
  caller.StopReading();
  WriteRecordingLine line(caller.WorkingDirectory());
  ASSERT_TRUE(line.Open(kRequest));
  fake::FakeCommandInterpreter programs;
  std::string onTheLine;
  programs.program = [&](const std::string&) { onTheLine = caller.ReadNow(); };
  LineFirstShell shell(line, programs);

  line.Send("Start BiModem at your side now...\r\n\r");
  shell.RunShellCommand("C:\\BIMODEM\\BIMODEM /U @C:\\WORK\\TRLIST.TMP");
  EXPECT_EQ(programs.commands.size(), 1u);
  EXPECT_EQ(onTheLine, "Start BiModem at your side now...\r\n\r");
}

TEST(TransmitQueue, CloseSendsWhatIsQueued) {
  PtyCaller caller;
  WriteRecordingLine line(caller.WorkingDirectory());
  ASSERT_TRUE(line.Open(kRequest));
  line.Send("Session Ended successfully!");
  EXPECT_TRUE(line.writes.empty());
  line.Close();
  EXPECT_EQ(line.writes, std::vector<std::string>{"Session Ended successfully!"});
  EXPECT_EQ(caller.Received(27, std::chrono::seconds(10)), "Session Ended successfully!");
}

}  // namespace
}  // namespace taviron::platform::linux_host
