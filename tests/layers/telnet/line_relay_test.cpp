// The relay between a socket pair (the caller) and a real pseudo-terminal
// pair (the door's line), run in a thread of the test: bytes both ways, the
// stop with what the door wrote last, the caller's hang-up, the bound on
// what a side that does not read can make the relay hold, and a paste that
// reaches a door that throws away what it finds waiting.
#include "layers/telnet/line_relay.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <future>
#include <string>

#include "layers/telnet/caller_adaptations.h"
#include "layers/telnet/pseudo_terminal.h"
#include "layers/telnet/telnet_codec.h"

namespace taviron::telnet {
namespace {

using namespace std::chrono_literals;

// Reads from `fd` until `count` bytes have come or 10 s pass.
std::string ReadBytes(int fd, std::size_t count) {
  std::string got;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
    pollfd in{fd, POLLIN, 0};
    if (::poll(&in, 1, 100) <= 0) continue;
    char buffer[65536];
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) break;
    got.append(buffer, static_cast<std::size_t>(n));
  }
  return got;
}

void WriteAll(int fd, const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    pollfd out{fd, POLLOUT, 0};
    ASSERT_GT(::poll(&out, 1, 10000), 0);
    const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
    if (n < 0 && errno == EAGAIN) continue;
    ASSERT_GT(n, 0);
    at += static_cast<std::size_t>(n);
  }
}

struct Rig {
  Rig() {
    std::string error;
    auto opened = OpenPseudoTerminal(error);
    EXPECT_TRUE(opened) << error;
    line = std::move(*opened);
    int pair[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
    adapterSide = pair[0];
    caller = pair[1];
    int stops[2];
    EXPECT_EQ(::pipe2(stops, O_CLOEXEC), 0);
    stopRead = stops[0];
    stopWrite = stops[1];
    ::fcntl(line.slave, F_SETFL, ::fcntl(line.slave, F_GETFL) | O_NONBLOCK);
  }
  ~Rig() {
    for (int fd : {adapterSide, caller, stopRead, stopWrite})
      if (fd >= 0) ::close(fd);
  }
  std::future<RelayEnd> Start(TelnetCodec* codec, CallerAdaptations* adaptations = nullptr) {
    return std::async(std::launch::async, [this, codec, adaptations] {
      return RelayLine({adapterSide, adapterSide, line.master, stopRead}, codec, adaptations);
    });
  }
  void Stop() { ASSERT_EQ(::write(stopWrite, "x", 1), 1); }

  PseudoTerminal line;
  int adapterSide = -1;
  int caller = -1;
  int stopRead = -1;
  int stopWrite = -1;
};

TEST(LineRelay, CarriesBothWaysThroughTheCodecAndStopsAfterTheDoorsLastBytes) {
  Rig rig;
  TelnetCodec codec;
  auto relay = rig.Start(&codec);
  WriteAll(rig.caller,
           "ab\xFF\xFF"
           "c\r\n");
  EXPECT_EQ(ReadBytes(rig.line.slave, 5),
            "ab\xFF"
            "c\r");
  // The door's bytes, 0xFF doubled; the last of them written just before
  // the stop must still reach the caller.
  std::string door(100000, '\xFF');
  for (std::size_t i = 0; i < door.size(); i += 3) door[i] = static_cast<char>(i);
  std::string expected;
  codec.FromDoor(door, expected);  // the doubling itself is tested on its own
  auto writer = std::async(std::launch::async, [&] { WriteAll(rig.line.slave, door); });
  const std::string got = ReadBytes(rig.caller, expected.size() - 300);
  writer.get();
  WriteAll(rig.line.slave, "bye");
  expected += "bye";
  rig.Stop();
  ASSERT_EQ(relay.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(relay.get(), RelayEnd::Stopped);
  EXPECT_EQ(got + ReadBytes(rig.caller, expected.size() - got.size()), expected);
}

TEST(LineRelay, RawCarriesEveryByteUnchanged) {
  Rig rig;
  auto relay = rig.Start(nullptr);
  std::string all;
  for (int v = 0; v < 256; ++v) all.push_back(static_cast<char>(v));
  WriteAll(rig.caller, all);
  EXPECT_EQ(ReadBytes(rig.line.slave, all.size()), all);
  WriteAll(rig.line.slave, all);
  EXPECT_EQ(ReadBytes(rig.caller, all.size()), all);
  rig.Stop();
  ASSERT_EQ(relay.wait_for(10s), std::future_status::ready);
}

TEST(LineRelay, EndsWhenTheCallerHangsUp) {
  Rig rig;
  auto relay = rig.Start(nullptr);
  ::close(rig.caller);
  rig.caller = -1;
  ASSERT_EQ(relay.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(relay.get(), RelayEnd::CallerClosed);
}

TEST(LineRelay, EndsWhenTheDoorsLineCloses) {
  Rig rig;
  auto relay = rig.Start(nullptr);
  WriteAll(rig.line.slave, "last");
  ::close(rig.line.slave);
  rig.line.slave = -1;
  ASSERT_EQ(relay.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(relay.get(), RelayEnd::DoorClosed);
  EXPECT_EQ(ReadBytes(rig.caller, 4), "last");
}

// A door as the real one reads a line: it takes what waits, keeps the first
// key, echoes it and throws the rest away. What it kept once `last` came,
// or once nothing more came for half a second after a key.
std::string KeysKeptByADoorThatDropsTypeAhead(int slave, char last) {
  std::string kept;
  const auto deadline = std::chrono::steady_clock::now() + 10s;
  while (std::chrono::steady_clock::now() < deadline && (kept.empty() || kept.back() != last)) {
    pollfd in{slave, POLLIN, 0};
    const int ready = ::poll(&in, 1, 500);
    if (ready == 0 && !kept.empty()) break;
    if (ready <= 0) continue;
    std::string waiting;
    char buffer[256];
    for (ssize_t n; (n = ::read(slave, buffer, sizeof buffer)) > 0;)
      waiting.append(buffer, static_cast<std::size_t>(n));
    if (waiting.empty()) continue;
    kept.push_back(waiting[0]);
    if (::write(slave, waiting.data(), 1) != 1) break;
  }
  return kept;
}

// A name with a typo erased by DEL and Enter, pasted in one write: through
// the adaptations the door keeps every key (DEL as BS); without them it
// keeps the first, as a door on a bare line does.
TEST(LineRelay, APastedNameReachesADoorThatDropsTypeAhead) {
  const std::string paste = "allbytes.bix\x7fn\r";
  {
    Rig rig;
    CallerAdaptations adaptations(CharsetChoice::Cp437);
    auto relay = rig.Start(nullptr, &adaptations);
    auto door = std::async(std::launch::async,
                           [&] { return KeysKeptByADoorThatDropsTypeAhead(rig.line.slave, '\r'); });
    WriteAll(rig.caller, paste);
    EXPECT_EQ(door.get(), "allbytes.bix\bn\r");
    EXPECT_EQ(ReadBytes(rig.caller, 15), "allbytes.bix\bn\r") << "the echoes";
    rig.Stop();
    ASSERT_EQ(relay.wait_for(10s), std::future_status::ready);
  }
  {
    Rig rig;
    auto relay = rig.Start(nullptr);
    auto door = std::async(std::launch::async,
                           [&] { return KeysKeptByADoorThatDropsTypeAhead(rig.line.slave, '\r'); });
    WriteAll(rig.caller, paste);
    EXPECT_EQ(door.get(), "a") << "the fixture no longer shows the fault";
    rig.Stop();
    ASSERT_EQ(relay.wait_for(10s), std::future_status::ready);
  }
}

// A door that ends while the caller's terminal type is still awaited (its
// bytes held back meanwhile): what it wrote still reaches the caller.
TEST(LineRelay, ADoorThatEndsBeforeTheTerminalIsKnownIsStillHeard) {
  Rig rig;
  TelnetCodec codec;
  std::string greeting;
  codec.Greet(greeting);
  CallerAdaptations adaptations(CharsetChoice::Auto);
  auto relay = rig.Start(&codec, &adaptations);
  WriteAll(rig.line.slave, "last");
  ::close(rig.line.slave);
  rig.line.slave = -1;
  ASSERT_EQ(relay.wait_for(10s), std::future_status::ready);
  EXPECT_EQ(relay.get(), RelayEnd::DoorClosed);
  EXPECT_EQ(ReadBytes(rig.caller, 4), "last");
}

// A door that reads nothing: the caller can push only so much into the
// adapter before the relay stops taking it, whatever the caller sends (here
// IAC IAC pairs, the codec's worst case is a single byte each).
TEST(LineRelay, HoldsABoundedAmountForASideThatDoesNotRead) {
  Rig rig;
  TelnetCodec codec;
  auto relay = rig.Start(&codec);
  ::fcntl(rig.caller, F_SETFL, ::fcntl(rig.caller, F_GETFL) | O_NONBLOCK);
  int socketBuffer = 0;
  socklen_t size = sizeof socketBuffer;
  ::getsockopt(rig.caller, SOL_SOCKET, SO_SNDBUF, &socketBuffer, &size);
  const std::string chunk(4096, '\xFF');
  std::size_t accepted = 0;
  auto lastProgress = std::chrono::steady_clock::now();
  while (std::chrono::steady_clock::now() - lastProgress < 1s) {
    const ssize_t n = ::write(rig.caller, chunk.data(), chunk.size());
    if (n > 0) {
      accepted += static_cast<std::size_t>(n);
      lastProgress = std::chrono::steady_clock::now();
    } else {
      pollfd out{rig.caller, POLLOUT, 0};
      ::poll(&out, 1, 50);
    }
    ASSERT_LT(accepted, 64u << 20) << "the relay takes without limit";
  }
  // Socket buffers both ways, the pty's input buffer, the queue and a read.
  const std::size_t bound =
      4 * static_cast<std::size_t>(socketBuffer) + 64 * 1024 + 2 * kRelayQueueLimit + 64 * 1024;
  EXPECT_LT(accepted, bound);
  rig.Stop();
  ASSERT_EQ(relay.wait_for(10s), std::future_status::ready);
}

}  // namespace
}  // namespace taviron::telnet
