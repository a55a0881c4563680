// What the benchmarks share: timing an outside command as a reference, a
// scratch directory, and a main that runs the registered benchmarks and then
// prints each figure beside its reference with the ratio and the target.
#pragma once

#include <benchmark/benchmark.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace taviron::bench {

struct CommandTimes {
  double wallSeconds = 0;
  double cpuSeconds = 0;  // user and system time of the command and its children
};

// Runs a command to its end, its output thrown away; fails the process when
// the command cannot run or exits non-zero.
CommandTimes RunCommand(const std::vector<std::string>& arguments);

// A fresh directory under the system's temporary directory, removed with
// everything in it at the end of the object's life.
class ScratchDirectory {
 public:
  explicit ScratchDirectory(const std::string& prefix);
  ~ScratchDirectory();
  ScratchDirectory(const ScratchDirectory&) = delete;
  ScratchDirectory& operator=(const ScratchDirectory&) = delete;
  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The settings of the benchmarks timed against a reference: milliseconds,
// five repetitions, only their aggregates reported. For ->Apply().
void FiveTimesInMilliseconds(benchmark::internal::Benchmark* registered);

// One line of the closing summary: the time of the benchmark `figure` divided
// by that of `reference`, with the target the ratio should stay under.
struct Comparison {
  std::string figure;
  std::string reference;
  double target;
};

// What the benchmarks of a run gave, keyed by name and arguments ("Print/10"):
// the real time per iteration in seconds (the median when repeated) and the
// user counters.
struct Results {
  std::map<std::string, double> seconds;
  std::map<std::string, std::map<std::string, double>> counters;
};

// Runs the benchmarks registered in this program (the usual --benchmark_*
// flags apply).
Results RunBenchmarks(int argc, char** argv);

// Prints the comparisons; one whose benchmarks were filtered out is left out.
void PrintComparisons(const Results& results, const std::vector<Comparison>& comparisons);

// Both of the above.
int RunAndCompare(int argc, char** argv, const std::vector<Comparison>& comparisons);

}  // namespace taviron::bench
