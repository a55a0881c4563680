// Starting the door on its pseudo-terminals and reading what it sends; the
// figures of processes from /proc.
#include "bench/bench_door.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

namespace taviron::bench {

void Die(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::exit(2);
}

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The master is non-blocking because Pump reads the console until read fails; on a blocking one
// that loop would hang once the output ran dry.
Pty OpenPty() {
  Pty pty;
  // O_CLOEXEC keeps the master out of the started program, so closing it here really ends the
  // line.
  pty.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pty.master < 0 || ::grantpt(pty.master) != 0 || ::unlockpt(pty.master) != 0) Die("no pty");
  // ptsname returns a static buffer that the next call may overwrite, so the name is copied into
  // the string at once.
  pty.slave = ::ptsname(pty.master);
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ::ioctl(pty.master, TIOCSWINSZ, &size);
  ::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK);
  return pty;
}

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

long long RollupKb(pid_t pid, std::string_view field) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
  std::string line;
  while (std::getline(in, line)) {
    // The field needs its colon: "Pss:" then cannot match the "Pss_Anon:" line. atoll skips the
    // padding and stops before "kB".
    if (line.rfind(field, 0) == 0) return std::atoll(line.c_str() + field.size());
  }
  Die("no " + std::string(field) + " for " + std::to_string(pid));
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  // Rounds to the nearest rank, so values must not be empty. With 5 values, p 50 gives 0.5 * 4 +
  // 0.5 = 2.5, index 2; p 90 gives 4.1, index 4.
  const std::size_t index = static_cast<std::size_t>(p / 100.0 * (values.size() - 1) + 0.5);
  return values[std::min(index, values.size() - 1)];
}

void PrintSpread(const char* name, const std::vector<double>& ms) {
  std::printf("%-30s median %8.3f ms  p90 %8.3f ms  p99 %8.3f ms  max %8.3f ms  (n=%zu)\n", name,
              Percentile(ms, 50), Percentile(ms, 90), Percentile(ms, 99), Percentile(ms, 100),
              ms.size());
}

BenchDoor::BenchDoor(const std::string& program, const std::filesystem::path& directory,
                     bool headless)
    : line_(OpenPty()), console_(headless ? Pty{} : OpenPty()) {
  // The caller's device end stays open here too, so the line stays up
  // while the door opens it.
  lineSlave_ = ::open(line_.slave.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  // Raw mode keeps the terminal from echoing what Type sends, which would otherwise be recorded as
  // the program's own output.
  termios raw{};
  ::tcgetattr(lineSlave_, &raw);
  ::cfmakeraw(&raw);
  ::tcsetattr(lineSlave_, TCSANOW, &raw);
  std::filesystem::remove(directory / "COM1");
  std::filesystem::create_symlink(line_.slave, directory / "COM1");

  // The child sends its clock reading through this pipe just before exec. If it exits earlier, as
  // when chdir fails, the parent reads end of file and dies.
  int started[2];
  if (::pipe2(started, O_CLOEXEC) != 0) Die("no pipe");
  pid_ = ::fork();
  if (pid_ < 0) Die("cannot fork");
  if (pid_ == 0) {
    ::setsid();
    // After setsid the child has no controlling terminal, so opening the console without O_NOCTTY
    // makes it the controlling one.
    const int terminal = ::open(headless ? "/dev/null" : console_.slave.c_str(), O_RDWR);
    for (int fd = 0; fd < 3; ++fd) ::dup2(terminal, fd);
    if (::chdir(directory.c_str()) != 0) ::_exit(126);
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

BenchDoor::~BenchDoor() {
  if (pid_ > 0) {
    ::kill(pid_, SIGTERM);
    // Output is still read while the program ends, since a full pseudo-terminal could block it in
    // a write and waitpid would never see it exit.
    Pump(std::chrono::milliseconds(0));
    while (::waitpid(pid_, nullptr, WNOHANG) == 0) Pump(std::chrono::milliseconds(10));
  }
  HangUp();
  if (console_.master >= 0) ::close(console_.master);
}

Clock::time_point BenchDoor::ArrivalOf(std::size_t offset) const {
  // Each entry holds the offset of a chunk's first byte. With chunks at 0, 100 and 250, offset 120
  // finds 250 and steps back to 100. Something must have arrived already.
  const auto chunk =
      std::upper_bound(arrivals_.begin(), arrivals_.end(), offset,
                       [](std::size_t at, const auto& entry) { return at < entry.first; });
  return std::prev(chunk)->second;
}

void BenchDoor::Type(std::string_view bytes) {
  if (::write(line_.master, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
    Die("cannot write to the line");
  }
}

void BenchDoor::HangUp() {
  if (line_.master >= 0) ::close(line_.master);
  if (lineSlave_ >= 0) ::close(lineSlave_);
  // poll ignores negative descriptors, so Pump still works after this, and the destructor's second
  // call closes nothing.
  line_.master = lineSlave_ = -1;
}

void BenchDoor::Pump(Clock::duration wait) {
  pollfd watched[2] = {{line_.master, POLLIN, 0}, {console_.master, POLLIN, 0}};
  // Rounded up, since 0.4 ms cut to 0 would make PumpUntil spin until its deadline.
  const int timeout = static_cast<int>(std::chrono::ceil<std::chrono::milliseconds>(wait).count());
  if (::poll(watched, 2, timeout) <= 0) return;
  char buffer[65536];
  if ((watched[0].revents & POLLIN) != 0) {
    const ssize_t got = ::read(line_.master, buffer, sizeof buffer);
    if (got > 0) {
      // Recorded before the append, while the size is still the new chunk's starting offset.
      arrivals_.emplace_back(lineBytes_.size(), Clock::now());
      lineBytes_.append(buffer, static_cast<std::size_t>(got));
    }
  }
  if ((watched[1].revents & POLLIN) != 0) {
    // Console output is dropped, but must be drained or the program could block on drawing.
    while (::read(console_.master, buffer, sizeof buffer) > 0) {
    }
  }
}

bool BenchDoor::PumpUntil(const std::function<bool()>& done, Clock::duration limit) {
  const auto deadline = Clock::now() + limit;
  while (!done()) {
    const auto now = Clock::now();
    if (now >= deadline) return false;
    Pump(deadline - now);
  }
  return true;
}

std::size_t BenchDoor::AwaitLine(std::string_view text, std::size_t from, Clock::duration limit) {
  std::size_t found = std::string::npos;
  // Searches all the bytes from `from` each time, so text split between two reads is still found.
  PumpUntil([&] { return (found = lineBytes_.find(text, from)) != std::string::npos; }, limit);
  return found == std::string::npos ? found : found + text.size();
}

void BenchDoor::Settle(Clock::duration pause) {
  // The condition never holds, so this reads until the pause is over; a negative pause returns at
  // once.
  PumpUntil([] { return false; }, pause);
}

}  // namespace taviron::bench
