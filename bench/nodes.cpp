// bench_nodes: N doors idle at the main menu on one host, beside N minimal
// programs in the same run, for bench/nodes.sh.
//   bench_nodes N DOOR MINIMAL ROOT [IDLE_SECONDS [headless]]
// ROOT/node1 ... ROOT/nodeN are N sample boards (their doors in nodeK/door), each
// with its own node number and drop file; every program gets its own line
// and console (with "headless" no console: no terminal at all, as under a
// host). Started one after another; once all wait at the menu: PSS per
// program and in all (/proc/PID/smaps_rollup), CPU of all over the idle time,
// and the start-up of the Nth (with N - 1 already running).
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_door.h"

namespace taviron::bench {
namespace {

using std::chrono::milliseconds;

struct Farm {
  long long pssKb = 0, pssAnonKb = 0, minPss = 0, maxPss = 0;
  double cpuSeconds = 0, idleSeconds = 0;
  double lastFirstByteMs = 0, lastWholeMenuMs = 0;
};

Farm RunFarm(const char* name, const std::string& program, const std::filesystem::path& root,
             int count, double idleSeconds, bool headless) {
  std::vector<std::unique_ptr<BenchDoor>> doors;
  Farm farm;
  for (int node = 1; node <= count; ++node) {
    doors.push_back(std::make_unique<BenchDoor>(
        program, root / ("node" + std::to_string(node)) / "door", headless));
    BenchDoor& d = *doors.back();
    const std::size_t end = d.AwaitLine(kMenuEnd);
    if (end == std::string::npos)
      Die(std::string(name) + ": no menu from node " + std::to_string(node));
    farm.lastFirstByteMs = Ms(d.ArrivalOf(0) - d.Exec());
    farm.lastWholeMenuMs = Ms(d.ArrivalOf(end - 1) - d.Exec());
    // The earlier ones may have drawn their consoles meanwhile.
    for (auto& other : doors) other->Pump(milliseconds(0));
  }
  // Every program settles into its wait and draws its console.
  for (int round = 0; round < 100; ++round) {
    for (auto& d : doors) d->Pump(milliseconds(0));
    std::this_thread::sleep_for(milliseconds(10));
  }

  farm.minPss = -1;
  for (auto& d : doors) {
    const long long pss = RollupKb(d->Pid(), "Pss:");
    farm.pssKb += pss;
    farm.pssAnonKb += RollupKb(d->Pid(), "Pss_Anon:");
    if (farm.minPss < 0 || pss < farm.minPss) farm.minPss = pss;
    if (pss > farm.maxPss) farm.maxPss = pss;
  }

  long long cpuBefore = 0;
  for (auto& d : doors) cpuBefore += CpuNanoseconds(d->Pid());
  const auto start = Clock::now();
  std::this_thread::sleep_for(std::chrono::duration<double>(idleSeconds));
  farm.idleSeconds = std::chrono::duration<double>(Clock::now() - start).count();
  long long cpuAfter = 0;
  for (auto& d : doors) cpuAfter += CpuNanoseconds(d->Pid());
  farm.cpuSeconds = static_cast<double>(cpuAfter - cpuBefore) / 1e9;

  std::printf(
      "%-8s %d at the menu: PSS in all %.1f MB (anonymous %.1f MB), per program %.0f kB "
      "(%lld to %lld), anonymous %.0f kB; CPU of all in %.1f s idle %.6f s; "
      "the last started: first byte %.3f ms, whole menu %.3f ms\n",
      name, count, farm.pssKb / 1024.0, farm.pssAnonKb / 1024.0,
      static_cast<double>(farm.pssKb) / count, farm.minPss, farm.maxPss,
      static_cast<double>(farm.pssAnonKb) / count, farm.idleSeconds, farm.cpuSeconds,
      farm.lastFirstByteMs, farm.lastWholeMenuMs);
  return farm;
}

void Results(const char* name, const Farm& farm, int count) {
  std::printf("RESULT %s_pss_total_mb %.2f\n", name, farm.pssKb / 1024.0);
  std::printf("RESULT %s_pss_anon_total_mb %.2f\n", name, farm.pssAnonKb / 1024.0);
  std::printf("RESULT %s_pss_per_program_kb %.0f\n", name, static_cast<double>(farm.pssKb) / count);
  std::printf("RESULT %s_pss_anon_per_program_kb %.0f\n", name,
              static_cast<double>(farm.pssAnonKb) / count);
  std::printf("RESULT %s_idle_cpu_seconds %.6f\n", name, farm.cpuSeconds);
  std::printf("RESULT %s_idle_cpu_percent %.4f\n", name,
              100.0 * farm.cpuSeconds / farm.idleSeconds);
  std::printf("RESULT %s_last_first_byte_ms %.3f\n", name, farm.lastFirstByteMs);
  std::printf("RESULT %s_last_whole_menu_ms %.3f\n", name, farm.lastWholeMenuMs);
}

}  // namespace
}  // namespace taviron::bench

int main(int argc, char** argv) {
  using namespace taviron::bench;
  if (argc < 5 || argc > 7) {
    std::fprintf(stderr, "usage: bench_nodes N DOOR MINIMAL ROOT [IDLE_SECONDS [headless]]\n");
    return 2;
  }
  std::signal(SIGPIPE, SIG_IGN);
  const int count = std::atoi(argv[1]);
  const std::string door = std::filesystem::absolute(argv[2]).string();
  const std::string minimal = std::filesystem::absolute(argv[3]).string();
  const std::filesystem::path root = std::filesystem::absolute(argv[4]);
  const double idle = argc >= 6 ? std::atof(argv[5]) : 30.0;
  const bool headless = argc == 7 && std::string(argv[6]) == "headless";
  const Farm doors = RunFarm("door", door, root, count, idle, headless);
  const Farm floor = RunFarm("minimal", minimal, root, count, idle, headless);
  Results("door", doors, count);
  Results("minimal", floor, count);
  std::printf("RESULT pss_total_ratio %.2f\n", static_cast<double>(doors.pssKb) / floor.pssKb);
  std::printf("RESULT last_first_byte_ratio %.2f\n", doors.lastFirstByteMs / floor.lastFirstByteMs);
  return 0;
}
