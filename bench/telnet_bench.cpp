// bench_telnet: the telnet adapter beside a bare pseudo-terminal pair, in one
// run each, for bench/RESULTS.md.
//   bench_telnet latency BUILD KEYS [PAUSE_MS]
//                                      a caller's key to its echo in the door's
//                                      line editor: the door on a bare line and
//                                      the same door through taviron-telnetd,
//                                      key for key in turn, each key PAUSE_MS
//                                      (default 40) after the last one's echo
//   bench_telnet transfer BUILD MB     a ZMODEM download of MB megabytes (sz on
//                                      the door's line, rz at the caller's end)
//                                      over a bare pair and through the adapter
//                                      over loopback, each run five times in turn
//   bench_telnet idle BUILD SECONDS    CPU and wake-ups of an idle call's
//                                      adapter process at the door's main menu
// BUILD is the build directory (taviron, taviron-telnetd, taviron-sample).
// The telnet caller names itself "xterm" and the adapter is told the callers
// take UTF-8, so that every adaptation of the relay is in force: keys paced,
// clears homed, code page 437 turned into UTF-8, ZMODEM spotted.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_door.h"
#include "bench/telnet_caller_end.h"

namespace {

namespace fs = std::filesystem;
using std::chrono::milliseconds;
using taviron::bench::AwaitText;
using taviron::bench::CallerEnd;
using taviron::bench::Clock;
using taviron::bench::CpuNanoseconds;
using taviron::bench::Ms;
using taviron::bench::Percentile;
using taviron::bench::PrintSpread;
using taviron::bench::Pump;
using taviron::bench::Settle;
using taviron::bench::Wakeups;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "bench_telnet: %s\n", what.c_str());
  std::exit(2);
}

void NonBlocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Runs a program to its end; its exit status.
int Run(std::vector<std::string> arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A program started with standard input and output on /dev/null in `dir`
// (the door as the adapter starts it: no local console).
pid_t StartHeadless(const std::vector<std::string>& arguments, const fs::path& dir,
                    int stdoutFd = -1) {
  std::vector<std::string> copy = arguments;
  std::vector<char*> argv;
  for (std::string& argument : copy) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(stdoutFd >= 0 ? stdoutFd : null, 1);
    if (stdoutFd < 0) ::dup2(null, 2);
    ::close_range(3, ~0U, 0);
    ::setsid();
    if (::chdir(dir.c_str()) == 0) ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  return pid;
}

void Stop(pid_t pid) {
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  ::waitpid(pid, nullptr, 0);
}

struct ScratchDir {
  ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "taviron-bench-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) Die("no temporary directory");
    path = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path, ignored);
  }
  fs::path path;
};

fs::path Sample(const fs::path& build, const fs::path& root) {
  if (Run({(build / "taviron-sample").string(), root.string(), "--remote"}) != 0)
    Die("taviron-sample failed");
  return root / "door";
}

// The adapter listening on 127.0.0.1 (the program at `adapter`); its port.
pid_t StartAdapter(const fs::path& adapter, const fs::path& node, int& port) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) Die("no pipe");
  const pid_t pid = StartHeadless(
      {adapter.string(), "--listen", "127.0.0.1:0", "--charset", "utf-8", node.string()}, node,
      pipe[1]);
  ::close(pipe[1]);
  std::string line;
  char c = 0;
  while (line.find('\n') == std::string::npos && ::read(pipe[0], &c, 1) == 1) line += c;
  ::close(pipe[0]);
  const std::size_t colon = line.rfind(':');
  if (colon == std::string::npos) Die("the adapter did not listen: " + line);
  port = std::atoi(line.c_str() + colon + 1);
  return pid;
}

// One key typed and its echo awaited, then `pause`; its latency, retyped if
// dropped.
double EchoOf(CallerEnd& end, int i, milliseconds pause) {
  const bool letter = i % 2 == 0;
  const std::string_view key = letter ? "a" : "\b";
  const std::string_view echo = letter ? "a" : "\x1b[1D \x1b[1D";
  for (int attempt = 0; attempt < 5; ++attempt) {
    const std::size_t before = end.Received().size();
    const auto written = Clock::now();
    end.Send(key);
    const std::size_t found = AwaitText(end, echo, before, milliseconds(500));
    if (found != std::string::npos) {
      Settle(end, pause);
      return Ms(end.ArrivalOf(found - 1) - written);
    }
  }
  Die("a key was never echoed");
}

void ToLocator(CallerEnd& end) {
  if (AwaitText(end, "Return to BBS", 0) == std::string::npos) Die("no menu on the line");
  Settle(end, milliseconds(300));
  end.Send("6");
  if (AwaitText(end, "Type in filename to locate", 0) == std::string::npos)
    Die("no locator prompt");
  Settle(end, milliseconds(200));
}

int Latency(const fs::path& build, int keys, milliseconds pause) {
  ScratchDir bare;
  ScratchDir telnet;
  const fs::path bareNode = Sample(build, bare.path);
  const fs::path telnetNode = Sample(build, telnet.path);
  CallerEnd bareEnd(bareNode);
  const pid_t door = StartHeadless({(build / "taviron").string()}, bareNode);
  int port = 0;
  const pid_t adapter = StartAdapter(build / "taviron-telnetd", telnetNode, port);
  {
    CallerEnd telnetEnd(port);
    ToLocator(bareEnd);
    ToLocator(telnetEnd);
    std::vector<double> bareMs;
    std::vector<double> telnetMs;
    for (int i = 0; i < keys; ++i) {
      bareMs.push_back(EchoOf(bareEnd, i, pause));
      telnetMs.push_back(EchoOf(telnetEnd, i, pause));
    }
    PrintSpread("bare pseudo-terminal pair", bareMs);
    PrintSpread("through taviron-telnetd", telnetMs);
    std::printf("RESULT telnet_key_p99_bare_ms %.3f\n", Percentile(bareMs, 99));
    std::printf("RESULT telnet_key_p99_adapter_ms %.3f\n", Percentile(telnetMs, 99));
    std::printf("RESULT telnet_key_p99_added_ms %.3f\n",
                Percentile(telnetMs, 99) - Percentile(bareMs, 99));
  }
  Stop(door);
  Stop(adapter);
  return 0;
}

// rz at the caller's end, started as a caller's terminal starts it: when the
// sender's ZMODEM header shows in what the line brings. Seconds from `start`
// until rz has written the whole file. The closing handshake is left out:
// sz flushes its terminal (TCIOFLUSH) right after its last "OO", which on a
// pseudo-terminal drops the "OO" whenever the reader has not taken it yet,
// and rz then waits 30 s for it; that happens on the bare pair as often as
// through the adapter and says nothing about either.
double Download(CallerEnd& end, const fs::path& into, std::size_t expected,
                Clock::time_point start) {
  std::size_t seen = 0;
  for (;;) {
    const std::size_t at = end.Received().find(
        "**\x18"
        "B00",
        seen);
    if (at != std::string::npos) break;
    seen = end.Received().size() > 6 ? end.Received().size() - 6 : 0;
    if (Clock::now() - start > std::chrono::seconds(30)) Die("no ZMODEM header on the line");
    Pump(end, milliseconds(100));
  }
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) Die("socketpair");
  const pid_t rz = ::fork();
  if (rz == 0) {
    ::dup2(pair[1], 0);
    ::dup2(pair[1], 1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 2);
    if (::chdir(into.c_str()) == 0) ::execlp("rz", "rz", "-b", "-q", "-y", nullptr);
    ::_exit(127);
  }
  ::close(pair[1]);
  const int peer = pair[0];
  NonBlocking(peer);
  end.SinkTo(peer);
  bool peerOpen = true;
  bool lineOpen = true;
  bool whole = false;
  Clock::time_point wholeAt;
  Clock::time_point deadline = Clock::now() + std::chrono::minutes(5);
  while (peerOpen) {
    // Once the line has closed, rz still gets what came and ends.
    pollfd watched[2] = {{lineOpen ? end.Fd() : -1, POLLIN, 0}, {peer, POLLIN, 0}};
    if (end.Pending()) watched[0].events |= POLLOUT;
    if (!end.ToSink().empty()) watched[1].events |= POLLOUT;
    // Not read from the line while rz has not taken what came.
    if (end.ToSink().size() > (1u << 20)) watched[0].events &= ~POLLIN;
    ::poll(watched, 2, 1000);
    if (lineOpen && (watched[0].revents & (POLLIN | POLLHUP)) != 0) lineOpen = end.Read();
    char buffer[65536];
    if ((watched[1].revents & (POLLIN | POLLHUP)) != 0) {
      const ssize_t got = ::read(peer, buffer, sizeof buffer);
      if (got > 0) {
        end.Send(std::string_view(buffer, static_cast<std::size_t>(got)));
      } else if (got == 0) {
        peerOpen = false;
      }
    }
    std::string& toSink = end.ToSink();
    while (!toSink.empty()) {
      const ssize_t put = ::write(peer, toSink.data(), toSink.size());
      if (put <= 0) break;
      toSink.erase(0, static_cast<std::size_t>(put));
    }
    end.Flush();
    if (!whole && end.Moved() >= expected) {
      std::error_code failed;
      if (fs::file_size(into / "BIG.BIN", failed) == expected && !failed) {
        whole = true;
        wholeAt = Clock::now();
        // What follows is the protocol's closing handshake, subject to
        // sz's own flush (see kRuns): rz gets a moment, then is stopped.
        deadline = wholeAt + std::chrono::seconds(2);
      }
    }
    if (whole && Clock::now() > deadline) break;
  }
  ::kill(rz, SIGTERM);
  ::waitpid(rz, nullptr, 0);
  ::close(peer);
  if (!whole) Die("the download did not arrive whole");
  const double seconds = std::chrono::duration<double>(wholeAt - start).count();
  fs::remove(into / "BIG.BIN");
  return seconds;
}

// Each way is run five times, in turn; the figure compares the medians.
constexpr int kRuns = 5;

int Transfer(const fs::path& build, int megabytes) {
  ScratchDir dir;
  const fs::path node = dir.path / "node";
  const fs::path bin = dir.path / "bin";
  const fs::path into = dir.path / "into";
  for (const fs::path& made : {node, bin, into}) fs::create_directories(made);
  const std::size_t size = static_cast<std::size_t>(megabytes) * 1000 * 1000;
  {
    // Random bytes with every 0xFF doubled by the adapter: about 1 in 256.
    std::mt19937 random(7);
    std::string bytes(size, '\0');
    for (char& byte : bytes) byte = static_cast<char>(random() & 0xFF);
    std::ofstream(dir.path / "BIG.BIN", std::ios::binary) << bytes;
  }
  // The "door" of this figure is sz sending the file on COM1; the adapter
  // finds it as `taviron` beside itself, so a copy of the adapter runs here.
  const fs::path door = bin / "taviron";
  std::ofstream(door) << "#!/bin/sh\nexec sz -b -q " << (dir.path / "BIG.BIN").string()
                      << " <COM1 >COM1\n";
  fs::permissions(door, fs::perms::owner_all);
  fs::copy_file(build / "taviron-telnetd", bin / "taviron-telnetd");

  std::vector<double> bareSeconds;
  std::vector<double> telnetSeconds;
  for (int run = 0; run < kRuns; ++run) {
    {
      CallerEnd bare(node);
      const auto start = Clock::now();
      const pid_t sz = StartHeadless({door.string()}, node);
      bareSeconds.push_back(Download(bare, into, size, start));
      ::waitpid(sz, nullptr, 0);
    }
    int port = 0;
    const pid_t adapter = StartAdapter(bin / "taviron-telnetd", node, port);
    {
      const auto start = Clock::now();
      CallerEnd telnet(port);
      telnetSeconds.push_back(Download(telnet, into, size, start));
    }
    Stop(adapter);
  }
  const double bare = Percentile(bareSeconds, 50);
  const double telnet = Percentile(telnetSeconds, 50);
  const double mb = static_cast<double>(size) / 1e6;
  for (int run = 0; run < kRuns; ++run)
    std::printf("run %d: bare %.2f s (%.1f MB/s), adapter %.2f s (%.1f MB/s)\n", run + 1,
                bareSeconds[run], mb / bareSeconds[run], telnetSeconds[run],
                mb / telnetSeconds[run]);
  std::printf("RESULT telnet_zmodem_bare_mb_s %.1f\n", mb / bare);
  std::printf("RESULT telnet_zmodem_adapter_mb_s %.1f\n", mb / telnet);
  std::printf("RESULT telnet_zmodem_ratio %.2f\n", bare / telnet);
  return 0;
}

int Idle(const fs::path& build, int seconds) {
  ScratchDir dir;
  const fs::path node = Sample(build, dir.path);
  int port = 0;
  const pid_t adapter = StartAdapter(build / "taviron-telnetd", node, port);
  {
    CallerEnd caller(port);
    if (AwaitText(caller, "Return to BBS", 0) == std::string::npos) Die("no menu");
    Settle(caller, milliseconds(1000));
    // The call's process is the adapter's only child.
    pid_t call = -1;
    std::ifstream children("/proc/" + std::to_string(adapter) + "/task/" + std::to_string(adapter) +
                           "/children");
    if (!(children >> call)) Die("no call process");
    const long long cpu = CpuNanoseconds(call);
    const long long wakeups = Wakeups(call);
    const long long listenerCpu = CpuNanoseconds(adapter);
    Settle(caller, std::chrono::seconds(seconds));
    const double share = static_cast<double>(CpuNanoseconds(call) - cpu) / 1e9 / seconds * 100;
    std::printf("idle call: %.4f %% of one core, %lld wake-ups in %d s; listener %.4f %%\n", share,
                Wakeups(call) - wakeups, seconds,
                static_cast<double>(CpuNanoseconds(adapter) - listenerCpu) / 1e9 / seconds * 100);
    std::printf("RESULT telnet_idle_call_cpu_percent %.4f\n", share);
    std::printf("RESULT telnet_idle_call_wakeups %lld\n", Wakeups(call) - wakeups);
  }
  Stop(adapter);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && !(argc == 5 && std::string_view(argv[1]) == "latency")) {
    std::fprintf(stderr, "usage: bench_telnet latency|transfer|idle BUILD COUNT [PAUSE_MS]\n");
    return 2;
  }
  ::signal(SIGPIPE, SIG_IGN);
  const std::string mode = argv[1];
  const fs::path build = fs::absolute(argv[2]);
  const int count = std::atoi(argv[3]);
  if (mode == "latency")
    return Latency(build, count, milliseconds(argc == 5 ? std::atoi(argv[4]) : 40));
  if (mode == "transfer") return Transfer(build, count);
  if (mode == "idle") return Idle(build, count);
  std::fprintf(stderr, "bench_telnet: unknown mode %s\n", mode.c_str());
  return 2;
}
