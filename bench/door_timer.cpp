// bench_door_timer: whole-process figures of the built door on a sample BBS,
// for bench/whole_process.sh. DIR is the door's directory of a sample BBS
// (taviron-sample BBS --remote; DIR is BBS/door).
//   bench_door_timer startup DOOR DIR RUNS [MINIMAL]  exec to the menu on the line,
//                                                     beside the minimal program
//   bench_door_timer latency DOOR DIR KEYS   caller's key to its echo in the line
//                                            editor, beside the pty's own round trip
//   bench_door_timer idle    DOOR DIR SECONDS  CPU at the main menu beside a spinning poll
//   bench_door_timer hangup  DOOR DIR SECONDS  CPU at the main menu after the caller hung up
//   bench_door_timer screen  DOOR DIR RUNS   a full page of the area list and of the
//                                            locator, beside a replay of the same bytes
//   bench_door_timer memory  DOOR DIR RUNS MINIMAL  anonymous PSS at the menu with the
//                                            console and headless, beside the minimal program
//   bench_door_timer capture DOOR DIR FILE   writes the door's first menu bytes to FILE
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_door.h"
#include "bench/pty_echo.h"
#include "bench/screen_pages.h"

namespace taviron::bench {
namespace {

using std::chrono::milliseconds;

struct Starts {
  std::vector<double> firstByte, menuTitle, menuDone;
};

void StartOnce(const std::string& program, const std::filesystem::path& dir, Starts& starts,
               bool headless = false) {
  BenchDoor d(program, dir, headless);
  if (d.AwaitLine(kMenuEnd) == std::string::npos) Die("no menu on the line from " + program);
  const std::size_t title = d.Line().find(kMenuTitle);
  starts.firstByte.push_back(Ms(d.ArrivalOf(0) - d.Exec()));
  starts.menuTitle.push_back(Ms(d.ArrivalOf(title + kMenuTitle.size() - 1) - d.Exec()));
  starts.menuDone.push_back(
      Ms(d.ArrivalOf(d.Line().find(kMenuEnd) + kMenuEnd.size() - 1) - d.Exec()));
}

int StartUp(const std::string& door, const std::filesystem::path& dir, int runs,
            const std::string& minimal) {
  Starts doorStarts, minimalStarts, headlessStarts, minimalHeadlessStarts;
  // Interleaved, so that all see the same phases of the machine's load; the
  // headless starts have no terminal at all, as under a host.
  for (int run = 0; run < runs; ++run) {
    StartOnce(door, dir, doorStarts);
    if (!minimal.empty()) StartOnce(minimal, dir, minimalStarts);
    StartOnce(door, dir, headlessStarts, true);
    if (!minimal.empty()) StartOnce(minimal, dir, minimalHeadlessStarts, true);
  }
  PrintSpread("exec to first line byte", doorStarts.firstByte);
  PrintSpread("exec to menu title on line", doorStarts.menuTitle);
  PrintSpread("exec to whole menu on line", doorStarts.menuDone);
  std::printf("RESULT startup_first_byte_ms %.3f\n", Percentile(doorStarts.firstByte, 50));
  std::printf("RESULT startup_menu_title_ms %.3f\n", Percentile(doorStarts.menuTitle, 50));
  std::printf("RESULT startup_whole_menu_ms %.3f\n", Percentile(doorStarts.menuDone, 50));
  if (!minimal.empty()) {
    PrintSpread("minimal: exec to first byte", minimalStarts.firstByte);
    PrintSpread("minimal: exec to whole menu", minimalStarts.menuDone);
    const double floor = Percentile(minimalStarts.firstByte, 50);
    std::printf("RESULT minimal_first_byte_ms %.3f\n", floor);
    std::printf("RESULT minimal_whole_menu_ms %.3f\n", Percentile(minimalStarts.menuDone, 50));
    std::printf("RESULT startup_first_byte_ratio %.2f\n",
                Percentile(doorStarts.firstByte, 50) / floor);
    std::printf("RESULT startup_whole_menu_ratio %.2f\n",
                Percentile(doorStarts.menuDone, 50) / Percentile(minimalStarts.menuDone, 50));
    PrintSpread("headless: exec to first byte", headlessStarts.firstByte);
    PrintSpread("minimal headless: exec to first byte", minimalHeadlessStarts.firstByte);
    std::printf("RESULT headless_first_byte_ms %.3f\n", Percentile(headlessStarts.firstByte, 50));
    std::printf("RESULT minimal_headless_first_byte_ms %.3f\n",
                Percentile(minimalHeadlessStarts.firstByte, 50));
    std::printf(
        "RESULT headless_first_byte_ratio %.2f\n",
        Percentile(headlessStarts.firstByte, 50) / Percentile(minimalHeadlessStarts.firstByte, 50));
  }
  return 0;
}

int Latency(const std::string& door, const std::filesystem::path& dir, int keys) {
  BenchDoor d(door, dir);
  if (d.AwaitLine(kMenuEnd) == std::string::npos) Die("no menu on the line");
  d.Settle(milliseconds(300));
  // Locate a file: its name is asked for in the line editor.
  d.Type("6");
  if (d.AwaitLine("Type in filename to locate") == std::string::npos) Die("no locator prompt");
  d.Settle(milliseconds(200));

  PtyEcho echo;
  std::vector<double> latencies, roundTrips;
  int retyped = 0;
  for (int i = 0; i < keys; ++i) {
    // A letter, then Backspace to take it away, so the field never fills.
    const bool letter = i % 2 == 0;
    const std::string_view key = letter ? "a" : "\b";
    const std::string_view echoed = letter ? "a" : "\x1b[1D \x1b[1D";
    std::size_t end = std::string::npos;
    for (int attempt = 0; attempt < 5 && end == std::string::npos; ++attempt) {
      const std::size_t before = d.Line().size();
      const auto written = Clock::now();
      d.Type(key);
      end = d.AwaitLine(echoed, before, milliseconds(500));
      if (end == std::string::npos) {
        ++retyped;  // taken as typed ahead and dropped: typed again
        continue;
      }
      latencies.push_back(Ms(d.ArrivalOf(end - 1) - written));
    }
    if (end == std::string::npos) Die("a key was never echoed");
    // The same bytes through a pseudo-terminal and a process that only
    // echoes them: the part of the figure that is not the door's.
    roundTrips.push_back(echo.RoundTrip());
    // The editor drops keys that come before it has finished with the last.
    d.Settle(milliseconds(3));
  }
  PrintSpread("key to echo", latencies);
  PrintSpread("pty round trip (echo process)", roundTrips);
  std::printf("keys typed again after being dropped: %d\n", retyped);
  std::printf("RESULT key_latency_p99_ms %.3f\n", Percentile(latencies, 99));
  std::printf("RESULT key_latency_median_ms %.3f\n", Percentile(latencies, 50));
  std::printf("RESULT pty_round_trip_p99_ms %.3f\n", Percentile(roundTrips, 99));
  std::printf("RESULT pty_round_trip_median_ms %.3f\n", Percentile(roundTrips, 50));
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

int Idle(const std::string& door, const std::filesystem::path& dir, double seconds, bool hangUp) {
  BenchDoor d(door, dir);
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
    std::printf("RESULT idle_pss_kb %lld\n", RollupKb(d.Pid(), "Pss:"));
    std::printf("RESULT idle_pss_anon_kb %lld\n", RollupKb(d.Pid(), "Pss_Anon:"));
  } else {
    std::printf("RESULT hangup_cpu_percent %.4f\n", 100.0 * cpu / wall);
  }
  return 0;
}

// Private memory (anonymous PSS) at the main menu, with the sysop's console
// on a terminal and headless (no terminal, as under a host), each beside the
// minimal program started the same way; `runs` rounds, medians compared.
int Memory(const std::string& door, const std::filesystem::path& dir, int runs,
           const std::string& minimal) {
  if (minimal.empty()) Die("memory needs the minimal program");
  struct Kind {
    const char* name;
    const std::string* program;
    bool headless;
    std::vector<double> anon, pss;
  };
  Kind kinds[] = {{"door_console", &door, false, {}, {}},
                  {"door_headless", &door, true, {}, {}},
                  {"minimal_console", &minimal, false, {}, {}},
                  {"minimal_headless", &minimal, true, {}, {}}};
  for (int run = 0; run < runs; ++run) {
    for (Kind& kind : kinds) {
      BenchDoor d(*kind.program, dir, kind.headless);
      if (d.AwaitLine(kMenuEnd) == std::string::npos) Die("no menu on the line");
      // The console is drawn at the first wait.
      d.Settle(milliseconds(500));
      kind.anon.push_back(static_cast<double>(RollupKb(d.Pid(), "Pss_Anon:")));
      kind.pss.push_back(static_cast<double>(RollupKb(d.Pid(), "Pss:")));
    }
  }
  for (const Kind& kind : kinds) {
    std::printf("%-17s anonymous PSS median %.0f kB (%.0f to %.0f), PSS %.0f kB\n", kind.name,
                Percentile(kind.anon, 50), Percentile(kind.anon, 0), Percentile(kind.anon, 100),
                Percentile(kind.pss, 50));
    std::printf("RESULT %s_pss_anon_kb %.0f\n", kind.name, Percentile(kind.anon, 50));
    std::printf("RESULT %s_pss_kb %.0f\n", kind.name, Percentile(kind.pss, 50));
  }
  std::printf("RESULT console_pss_anon_ratio %.2f\n",
              Percentile(kinds[0].anon, 50) / Percentile(kinds[2].anon, 50));
  std::printf("RESULT headless_pss_anon_ratio %.2f\n",
              Percentile(kinds[1].anon, 50) / Percentile(kinds[3].anon, 50));
  return 0;
}

int Capture(const std::string& door, const std::filesystem::path& dir, const std::string& out) {
  BenchDoor d(door, dir);
  if (d.AwaitLine(kMenuEnd) == std::string::npos) Die("no menu on the line");
  // Whatever follows the last item before the door waits belongs to it too.
  d.Settle(milliseconds(300));
  std::ofstream(out, std::ios::binary) << d.Line();
  return 0;
}

}  // namespace
}  // namespace taviron::bench

int main(int argc, char** argv) {
  using namespace taviron::bench;
  if (argc != 5 && argc != 6) {
    std::fprintf(
        stderr,
        "usage: bench_door_timer startup|latency|idle|hangup|screen|memory|capture DOOR DIR "
        "COUNT|FILE [MINIMAL]\n");
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  const std::string mode = argv[1];
  const std::string door = std::filesystem::absolute(argv[2]).string();
  const std::filesystem::path dir = std::filesystem::absolute(argv[3]);
  const double count = std::atof(argv[4]);
  const std::string minimal = argc == 6 ? std::filesystem::absolute(argv[5]).string() : "";
  if (mode == "startup") return StartUp(door, dir, static_cast<int>(count), minimal);
  if (mode == "latency") return Latency(door, dir, static_cast<int>(count));
  if (mode == "idle") return Idle(door, dir, count, false);
  if (mode == "hangup") return Idle(door, dir, count, true);
  if (mode == "screen") return ScreenPages(door, dir, static_cast<int>(count));
  if (mode == "capture") return Capture(door, dir, argv[4]);
  if (mode == "memory") return Memory(door, dir, static_cast<int>(count), minimal);
  std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
  return 2;
}
