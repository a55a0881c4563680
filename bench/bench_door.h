// The door (or any program standing in for it) started as a BBS starts it,
// for the whole-process benchmarks: in its directory, on a pseudo-terminal of
// 80x25 as the sysop's console, with the caller's end of COM1 held here and
// every byte on the line recorded with the time it arrived.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace taviron::bench {

using Clock = std::chrono::steady_clock;

[[noreturn]] void Die(const std::string& what);
double Ms(Clock::duration d);

struct Pty {
  int master = -1;
  std::string slave;
};
// A pseudo-terminal of 80x25 whose master is non-blocking.
Pty OpenPty();

// CPU time of a process so far in nanoseconds, from the scheduler's account.
long long CpuNanoseconds(pid_t pid);
// Voluntary and involuntary context switches of a process so far.
long long Wakeups(pid_t pid);
// A field of /proc/PID/smaps_rollup in kB (for instance "Pss:" or "Pss_Anon:").
long long RollupKb(pid_t pid, std::string_view field);

double Percentile(std::vector<double> values, double p);
void PrintSpread(const char* name, const std::vector<double>& ms);

class BenchDoor {
 public:
  // Starts `program` in `directory`, whose COM1 entry is made to name the
  // line; the console is a fresh 80x25 pseudo-terminal, or, headless, no
  // terminal at all (standard input and output on /dev/null, as under a host
  // that gives the door none).
  BenchDoor(const std::string& program, const std::filesystem::path& directory,
            bool headless = false);
  ~BenchDoor();
  BenchDoor(const BenchDoor&) = delete;
  BenchDoor& operator=(const BenchDoor&) = delete;

  pid_t Pid() const { return pid_; }
  Clock::time_point Exec() const { return exec_; }
  const std::string& Line() const { return lineBytes_; }
  const std::string& LineSlave() const { return line_.slave; }
  const std::string& ConsoleSlave() const { return console_.slave; }

  // When the line byte at `offset` arrived.
  Clock::time_point ArrivalOf(std::size_t offset) const;
  void Type(std::string_view bytes);
  // Both ends close: the caller is gone.
  void HangUp();
  // Reads whatever the program wrote, waiting at most `wait` for something.
  void Pump(Clock::duration wait);
  bool PumpUntil(const std::function<bool()>& done, Clock::duration limit);
  // Waits for `text` on the line after `from`; the offset just past it, npos
  // when it did not come.
  std::size_t AwaitLine(std::string_view text, std::size_t from = 0,
                        Clock::duration limit = std::chrono::milliseconds(10000));
  void Settle(Clock::duration pause);

 private:
  Pty line_;
  Pty console_;
  int lineSlave_ = -1;
  pid_t pid_ = -1;
  Clock::time_point exec_;
  std::string lineBytes_;
  std::vector<std::pair<std::size_t, Clock::time_point>> arrivals_;
};

// The main menu's title and its last item, as they arrive on the line.
inline constexpr std::string_view kMenuTitle = "Taviron Menu Program";
inline constexpr std::string_view kMenuEnd = "Return to BBS";

}  // namespace taviron::bench
