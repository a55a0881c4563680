// bench_door_timer: whole-process figures of the built door on a sample BBS,
// for bench/whole_process.sh. The door runs as a BBS starts it: in its
// directory, on a pseudo-terminal of 80x25 as the sysop's console, with the
// caller's end of COM1 held here.
//   bench_door_timer startup DOOR BBS RUNS   exec to the first bytes on the line
//   bench_door_timer latency DOOR BBS KEYS   caller's key to its echo in the line editor
//   bench_door_timer idle    DOOR BBS SECONDS  CPU at the main menu beside a spinning poll
//   bench_door_timer hangup  DOOR BBS SECONDS  CPU at the main menu after the caller hung up
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "bench_door_timer: %s\n", what.c_str());
  std::exit(2);
}

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

struct Pty {
  int master = -1;
  std::string slave;
};

Pty OpenPty() {
  Pty pty;
  pty.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.master < 0 || ::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0) Die("no pty");
  pty.slave = ::ptsname(pty.master);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ::ioctl(pty.master, TIOCSWINSZ, &size);
  ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
  return pty;
}

// CPU time of a process so far in nanoseconds, from the scheduler's account.
long long CpuNanoseconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  long long running = -1;
  if (!(in >> running)) Die("cannot read the CPU time of " + std::to_string(pid));
  return running;
}

long long Wakeups(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  long long total = 0;
  while (std::getline(in, line)) {
    if (line.rfind("voluntary_ctxt_switches:", 0) == 0 ||
        line.rfind("nonvoluntary_ctxt_switches:", 0) == 0) {
      total += std::atoll(line.substr(line.find(':') + 1).c_str());
    }
  }
  return total;
}

// The door, started on its own console with a caller on COM1.
class Door {
 public:
  Door(const std::string& program, const std::filesystem::path& bbs)
      : line_(OpenPty()), console_(OpenPty()) {
    // The caller's device end stays open here too, so the line stays up
    // while the door opens it.
    lineSlave_ = ::open(line_.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios raw{};
    ::tcgetattr(lineSlave_, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(lineSlave_, TCSANOW, &raw);
    const std::filesystem::path doorDir = bbs / "door";
    std::filesystem::remove(doorDir / "COM1");
    std::filesystem::create_symlink(line_.slave, doorDir / "COM1");

    int started[2];
    if (::pipe2(started, O_CLOEXEC) != 0) Die("no pipe");
    pid_ = ::fork();
    if (pid_ < 0) Die("cannot fork");
    if (pid_ == 0) {
      ::setsid();
      const int terminal = ::open(console_.slave.c_str(), O_RDWR);
      for (int fd = 0; fd < 3; ++fd) ::dup2(terminal, fd);
      if (::chdir(doorDir.c_str()) != 0) ::_exit(126);
      ::setenv("TERM", "xterm-256color", 1);
      ::setenv("LANG", "C.UTF-8", 1);
      ::setenv("LC_ALL", "C.UTF-8", 1);
      const auto now = Clock::now().time_since_epoch().count();
      [[maybe_unused]] auto sent = ::write(started[1], &now, sizeof now);
      ::execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(started[1]);
    Clock::rep at = 0;
    if (::read(started[0], &at, sizeof at) != sizeof at) Die("the door did not start");
    ::close(started[0]);
    exec_ = Clock::time_point(Clock::duration(at));
  }

  ~Door() {
    if (pid_ > 0) {
      ::kill(pid_, SIGTERM);
      Pump(milliseconds(0));
      while (::waitpid(pid_, nullptr, WNOHANG) == 0) Pump(milliseconds(10));
    }
    HangUp();
    ::close(console_.master);
  }

  pid_t Pid() const { return pid_; }
  Clock::time_point Exec() const { return exec_; }
  const std::string& Line() const { return lineBytes_; }
  const std::string& LineSlave() const { return line_.slave; }
  const std::string& ConsoleSlave() const { return console_.slave; }

  // When the first line byte at or after `offset` arrived.
  Clock::time_point ArrivalOf(std::size_t offset) const {
    const auto chunk =
        std::upper_bound(arrivals_.begin(), arrivals_.end(), offset,
                         [](std::size_t at, const auto& entry) { return at < entry.first; });
    return std::prev(chunk)->second;
  }

  void Type(std::string_view bytes) {
    if (::write(line_.master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      Die("cannot write to the line");
    }
  }

  // Both ends close: the caller is gone.
  void HangUp() {
    if (line_.master >= 0) ::close(line_.master);
    if (lineSlave_ >= 0) ::close(lineSlave_);
    line_.master = lineSlave_ = -1;
  }

  // Reads whatever the door wrote, waiting at most `wait` for something.
  void Pump(Clock::duration wait) {
    pollfd watched[2] = {{line_.master, POLLIN, 0}, {console_.master, POLLIN, 0}};
    const int timeout = static_cast<int>(std::chrono::ceil<milliseconds>(wait).count());
    if (::poll(watched, 2, timeout) <= 0) return;
    char buffer[65536];
    if ((watched[0].revents & POLLIN) != 0) {
      const ssize_t got = ::read(line_.master, buffer, sizeof buffer);
      if (got > 0) {
        arrivals_.emplace_back(lineBytes_.size(), Clock::now());
        lineBytes_.append(buffer, static_cast<std::size_t>(got));
      }
    }
    if ((watched[1].revents & POLLIN) != 0) {
      while (::read(console_.master, buffer, sizeof buffer) > 0) {
      }
    }
  }

  bool PumpUntil(const std::function<bool()>& done, Clock::duration limit) {
    const auto deadline = Clock::now() + limit;
    while (!done()) {
      const auto now = Clock::now();
      if (now >= deadline) return false;
      Pump(deadline - now);
    }
    return true;
  }

  // Waits for `text` on the line after `from`; the offset just past it.
  std::size_t AwaitLine(std::string_view text, std::size_t from = 0,
                        Clock::duration limit = milliseconds(10000)) {
    std::size_t found = std::string::npos;
    PumpUntil([&] { return (found = lineBytes_.find(text, from)) != std::string::npos; }, limit);
    return found == std::string::npos ? found : found + text.size();
  }

  void Settle(Clock::duration pause) {
    PumpUntil([] { return false; }, pause);
  }

 private:
  Pty line_;
  Pty console_;
  int lineSlave_ = -1;
  pid_t pid_ = -1;
  Clock::time_point exec_;
  std::string lineBytes_;
  std::vector<std::pair<std::size_t, Clock::time_point>> arrivals_;
};

constexpr std::string_view kMenuTitle = "Taviron Menu Program";
constexpr std::string_view kMenuEnd = "Return to BBS";

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const std::size_t index = static_cast<std::size_t>(p / 100.0 * (values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

void PrintSpread(const char* name, const std::vector<double>& ms) {
  std::printf("%-30s median %8.3f ms  p90 %8.3f ms  p99 %8.3f ms  max %8.3f ms  (n=%zu)\n", name,
              Percentile(ms, 50), Percentile(ms, 90), Percentile(ms, 99), Percentile(ms, 100),
              ms.size());
}

int StartUp(const std::string& door, const std::filesystem::path& bbs, int runs) {
  std::vector<double> firstByte, menuTitle, menuDone;
  for (int run = 0; run < runs; ++run) {
    Door d(door, bbs);
    if (d.AwaitLine(kMenuEnd) == std::string::npos) Die("no menu on the line");
    const std::size_t title = d.Line().find(kMenuTitle);
    firstByte.push_back(Ms(d.ArrivalOf(0) - d.Exec()));
    menuTitle.push_back(Ms(d.ArrivalOf(title + kMenuTitle.size() - 1) - d.Exec()));
    menuDone.push_back(Ms(d.ArrivalOf(d.Line().find(kMenuEnd) + kMenuEnd.size() - 1) - d.Exec()));
  }
  PrintSpread("exec to first line byte", firstByte);
  PrintSpread("exec to menu title on line", menuTitle);
  PrintSpread("exec to whole menu on line", menuDone);
  std::printf("RESULT startup_first_byte_ms %.3f\n", Percentile(firstByte, 50));
  std::printf("RESULT startup_menu_title_ms %.3f\n", Percentile(menuTitle, 50));
  std::printf("RESULT startup_whole_menu_ms %.3f\n", Percentile(menuDone, 50));
  return 0;
}

int Latency(const std::string& door, const std::filesystem::path& bbs, int keys) {
  Door d(door, bbs);
  if (d.AwaitLine(kMenuEnd) == std::string::npos) Die("no menu on the line");
  d.Settle(milliseconds(300));
  // Locate a file: its name is asked for in the line editor.
  d.Type("6");
  if (d.AwaitLine("Type in filename to locate") == std::string::npos) Die("no locator prompt");
  d.Settle(milliseconds(200));

  std::vector<double> latencies;
  int retyped = 0;
  for (int i = 0; i < keys; ++i) {
    // A letter, then Backspace to take it away, so the field never fills.
    const bool letter = i % 2 == 0;
    const std::string_view key = letter ? "a" : "\b";
    const std::string_view echo = letter ? "a" : "\x1b[1D \x1b[1D";
    std::size_t end = std::string::npos;
    for (int attempt = 0; attempt < 5 && end == std::string::npos; ++attempt) {
      const std::size_t before = d.Line().size();
      const auto written = Clock::now();
      d.Type(key);
      end = d.AwaitLine(echo, before, milliseconds(500));
      if (end == std::string::npos) {
        ++retyped;  // taken as typed ahead and dropped: typed again
        continue;
      }
      latencies.push_back(Ms(d.ArrivalOf(end - 1) - written));
    }
    if (end == std::string::npos) Die("a key was never echoed");
    // The editor drops keys that come before it has finished with the last.
    d.Settle(milliseconds(3));
  }
  PrintSpread("key to echo", latencies);
  std::printf("keys typed again after being dropped: %d\n", retyped);
  std::printf("RESULT key_latency_p99_ms %.3f\n", Percentile(latencies, 99));
  std::printf("RESULT key_latency_median_ms %.3f\n", Percentile(latencies, 50));
  return 0;
}

// Polls the two descriptors the door waits on without ever blocking, as a
// door that polled for input would; its CPU seconds over `seconds`.
double SpinPoll(const std::string& lineDevice, const std::string& consoleDevice, double seconds) {
  const pid_t child = ::fork();
  if (child == 0) {
    pollfd watched[2] = {
        {::open(lineDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK), POLLIN, 0},
        {::open(consoleDevice.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK), POLLIN, 0}};
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) ::poll(watched, 2, 0);
    ::_exit(0);
  }
  int status = 0;
  rusage usage{};
  ::wait4(child, &status, 0, &usage);
  return usage.ru_utime.tv_sec + usage.ru_utime.tv_usec / 1e6 + usage.ru_stime.tv_sec +
         usage.ru_stime.tv_usec / 1e6;
}

int Idle(const std::string& door, const std::filesystem::path& bbs, double seconds, bool hangUp) {
  Door d(door, bbs);
  if (d.AwaitLine(kMenuEnd) == std::string::npos) Die("no menu on the line");
  if (hangUp) d.HangUp();
  d.Settle(milliseconds(1000));

  const long long cpuBefore = CpuNanoseconds(d.Pid());
  const long long wakeupsBefore = Wakeups(d.Pid());
  const auto start = Clock::now();
  double spin = 0;
  if (!hangUp) {
    // The spinning poll runs beside the idle door for the same time.
    spin = SpinPoll(d.LineSlave(), d.ConsoleSlave(), seconds);
  }
  d.Settle(std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds)) -
           (Clock::now() - start));
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double cpu = static_cast<double>(CpuNanoseconds(d.Pid()) - cpuBefore) / 1e9;
  const long long wakeups = Wakeups(d.Pid()) - wakeupsBefore;

  const char* what = hangUp ? "after hang-up" : "at the main menu";
  std::printf("door %s: %.6f s CPU in %.1f s = %.4f %% of one core, %lld wake-ups\n", what, cpu,
              wall, 100.0 * cpu / wall, wakeups);
  if (!hangUp) {
    std::printf("spinning poll of the same descriptors: %.3f s CPU = %.1f %% of one core\n", spin,
                100.0 * spin / seconds);
    std::printf("door / spinning poll: %.6f\n", spin > 0 ? cpu / spin : 0.0);
    std::printf("RESULT idle_cpu_percent %.4f\n", 100.0 * cpu / wall);
    std::printf("RESULT spin_cpu_percent %.2f\n", 100.0 * spin / seconds);
  } else {
    std::printf("RESULT hangup_cpu_percent %.4f\n", 100.0 * cpu / wall);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: bench_door_timer startup|latency|idle|hangup DOOR BBS COUNT\n");
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  const std::string mode = argv[1];
  const std::string door = std::filesystem::absolute(argv[2]).string();
  const std::filesystem::path bbs = std::filesystem::absolute(argv[3]);
  const double count = std::atof(argv[4]);
  if (mode == "startup") return StartUp(door, bbs, static_cast<int>(count));
  if (mode == "latency") return Latency(door, bbs, static_cast<int>(count));
  if (mode == "idle") return Idle(door, bbs, count, false);
  if (mode == "hangup") return Idle(door, bbs, count, true);
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
