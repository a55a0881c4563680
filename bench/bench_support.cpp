// Reference commands, scratch directories and the comparing main of the
// benchmarks.
#include "bench/bench_support.h"

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace taviron::bench {

namespace {

// Measures work in two ways and sets the results side by side. Benchmarks registered with Google
// Benchmark run through a reporter that prints as usual and also keeps one time per benchmark, in
// seconds, under its name and arguments; the comparisons look up both sides by that key and
// divide. An outside command is forked and timed directly, with its processor time converted from
// the kernel's seconds and microseconds, so 2 s and 500000 us become 2.5. Failures of the helpers
// end the process with status 2, so callers get no error to handle.
double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

[[noreturn]] void Die(const std::string& what) {
  std::fprintf(stderr, "bench: %s\n", what.c_str());
  std::exit(2);
}

// Built from the name's parts because the full name also carries settings such as the repetition
// count. Single runs and their median thus share one key, the same "Print/10" that a Comparison
// names.
std::string Key(const benchmark::BenchmarkReporter::Run& run) {
  const auto& name = run.run_name;
  return name.args.empty() ? name.function_name : name.function_name + "/" + name.args;
}

// Keeps the time per iteration of every benchmark, in seconds, and its
// counters: the median when repetitions are run, the single run otherwise.
class CollectingReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that saved output stays plain text.
  CollectingReporter() : ConsoleReporter(::isatty(STDOUT_FILENO) == 1 ? OO_Defaults : OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& reports) override {
    ConsoleReporter::ReportRuns(reports);
    for (const Run& run : reports) {
      // A failed benchmark leaves no entry, so a comparison that needs it is not printed.
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      // Mean, deviation and other aggregates would overwrite the median under the same key.
      if (run.run_type == Run::RT_Aggregate && !median) continue;
      const std::string key = Key(run);
      // Single runs replace one another until a median arrives; after that they are ignored, so
      // the order of the reports does not matter.
      if (!median && medians_.count(key) != 0) continue;
      if (median) medians_[key] = true;
      // The adjusted time is in the run's own unit and the multiplier is units per second: 12 ms
      // gives 12 / 1000 = 0.012 s.
      results_.seconds[key] =
          run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
      auto& counters = results_.counters[key];
      for (const auto& [name, counter] : run.counters) counters[name] = counter.value;
    }
  }
  const Results& Collected() const { return results_; }

 private:
  Results results_;
  // The keys whose stored time is a median; only the presence of a key counts.
  std::map<std::string, bool> medians_;
};

}  // namespace

// `arguments` must hold at least the program's name, which is looked up in PATH.
CommandTimes RunCommand(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  // execvp wants non-const pointers but does not change the strings; they stay owned by
  // `arguments`.
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  // Taken before the fork, so the wall time includes creating the process and loading the program.
  const auto start = std::chrono::steady_clock::now();
  const pid_t child = ::fork();
  if (child < 0) Die("cannot fork");
  if (child == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, STDOUT_FILENO);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  // wait4 gives the usage of this one child and the descendants it waited for, whereas getrusage
  // would add up all children so far.
  if (::wait4(child, &status, 0, &usage) != child) Die("lost " + arguments[0]);
  const auto end = std::chrono::steady_clock::now();
  // Also catches a command that could not be started, through the child's exit status 127, and one
  // killed by a signal.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) Die(arguments[0] + " failed");
  return {std::chrono::duration<double>(end - start).count(),
          Seconds(usage.ru_utime) + Seconds(usage.ru_stime)};
}

void FiveTimesInMilliseconds(benchmark::internal::Benchmark* registered) {
  registered->Unit(benchmark::kMillisecond)->Repetitions(5)->ReportAggregatesOnly();
}

ScratchDirectory::ScratchDirectory(const std::string& prefix) {
  // mkdtemp replaces the six X's in place, so the string must be writable and is copied to path_
  // only afterwards.
  std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) Die("no temporary directory");
  path_ = pattern;
}

ScratchDirectory::~ScratchDirectory() {
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

Results RunBenchmarks(int argc, char** argv) {
  // Repetitions of the figures and of their references are run in a random
  // interleaved order, so that a figure and its reference see the same
  // phases of a shared machine's load; a flag given on the command line wins.
  std::string interleave = "--benchmark_enable_random_interleaving=true";
  std::vector<char*> arguments(argv, argv + argc);
  // Placed right after the program's name: flags are parsed in order, so a later one from the
  // command line overrides it.
  arguments.insert(arguments.begin() + (argc > 0 ? 1 : 0), interleave.data());
  argc = static_cast<int>(arguments.size());
  arguments.push_back(nullptr);
  argv = arguments.data();
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows from the arguments; anything left besides the
  // program's name is a mistake.
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) std::exit(1);
  CollectingReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return reporter.Collected();
}

void PrintComparisons(const Results& results, const std::vector<Comparison>& comparisons) {
  const auto& seconds = results.seconds;
  // The header waits for the first comparison with both sides present, so a run that filtered them
  // all out prints no empty table.
  bool printedHeader = false;
  for (const Comparison& c : comparisons) {
    const auto figure = seconds.find(c.figure);
    const auto reference = seconds.find(c.reference);
    if (figure == seconds.end() || reference == seconds.end()) continue;
    if (!printedHeader) {
      std::printf("\n%-24s %-22s %11s %12s %7s %7s\n", "figure", "reference", "figure ms",
                  "reference ms", "ratio", "target");
      printedHeader = true;
    }
    // Below 1 the figure is faster than its reference. For example, 30 ms against 20 ms gives
    // 1.50, which misses a target of 1.20; a ratio equal to the target meets it.
    const double ratio = figure->second / reference->second;
    std::printf("%-24s %-22s %11.2f %12.2f %7.2f %7.2f%s\n", c.figure.c_str(), c.reference.c_str(),
                figure->second * 1e3, reference->second * 1e3, ratio, c.target,
                ratio <= c.target ? "" : "  MISSED");
  }
}

// A missed target shows only in the printed table; the status stays 0.
int RunAndCompare(int argc, char** argv, const std::vector<Comparison>& comparisons) {
  PrintComparisons(RunBenchmarks(argc, argv), comparisons);
  return 0;
}

}  // namespace taviron::bench
