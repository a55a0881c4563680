// The large log: counting the old lines of a transfer log of one million lines
// and tallying its lines, through the Linux file layer, beside `wc -l` over
// the same file in the same run. Targets: the count and the pass after a run
// at most twice the time of `wc -l`, the tally of every line at most 1.2 times.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "door/transfer/transfer_log.h"
#include "layers/platform/dos_path.h"
#include "layers/platform/linux/files/linux_files.h"

namespace taviron::bench {
namespace {

constexpr std::uint64_t kLines = 1'000'000;
// The lines the run of interest added at the end of the log.
constexpr std::uint64_t kNewLines = 10;

// One log of a busy node: a line for each file moved, as the transfer
// program writes it, names of varying length.
class LargeLog {
 public:
  LargeLog() : directory_("taviron-log"), resolver_(directory_.Path().string()), files_(resolver_) {
    std::ofstream out(Path(), std::ios::binary);
    char line[96];
    for (std::uint64_t i = 0; i < kLines; ++i) {
      const char direction = "SSSRs"[i % 5];
      const int length = std::snprintf(
          line, sizeof line, "  22-Dec-25%c%9llu %02d:%02d:%02d %.*s%llu.ZIP\r\n", direction,
          static_cast<unsigned long long>(i * 7919 % 5000000), static_cast<int>(i % 3),
          static_cast<int>(i % 60), static_cast<int>(i * 7 % 60), static_cast<int>(i % 8),
          "FILENAME", static_cast<unsigned long long>(i % 1000));
      out.write(line, length);
    }
  }
  std::string Path() const { return (directory_.Path() / "BIMODEM.LOG").string(); }
  std::unique_ptr<platform::TextReader> Open() { return files_.OpenText("BIMODEM.LOG"); }

 private:
  ScratchDirectory directory_;
  platform::DosPathResolver resolver_;
  platform::linux_host::LinuxFileSystem files_;
};

LargeLog& Log() {
  static LargeLog log;
  return log;
}

void OldLineCount(benchmark::State& state) {
  for (auto _ : state) {
    auto reader = Log().Open();
    const std::uint64_t lines = transfer::CountLogLines(*reader);
    if (lines != kLines) state.SkipWithError("wrong line count");
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
}

// The pass after a run: over the old lines, then the tally of the new ones.
void TallyAfterRun(benchmark::State& state) {
  for (auto _ : state) {
    auto reader = Log().Open();
    const auto tally = transfer::TallyRunLines(*reader, kLines - kNewLines);
    if (tally.rCount + tally.sCount == 0) state.SkipWithError("nothing tallied");
    benchmark::DoNotOptimize(tally);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
}

// The worst case: every line of the log is the run's own.
void TallyAllLines(benchmark::State& state) {
  for (auto _ : state) {
    auto reader = Log().Open();
    const auto tally = transfer::TallyRunLines(*reader, 0);
    if (tally.sCount != static_cast<long long>(kLines / 5 * 3)) state.SkipWithError("wrong tally");
    benchmark::DoNotOptimize(tally);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
}

// Not the door's code: where the time of the two passes goes. The tally of
// lines already in memory is the parsing alone; 64 KiB reads with memchr are
// the floor for any line count through the file layer.
void TallyLinesInMemory(benchmark::State& state) {
  std::vector<std::string> lines;
  lines.reserve(kLines);
  auto reader = Log().Open();
  while (auto line = reader->ReadLine()) lines.push_back(std::move(*line));
  for (auto _ : state) {
    transfer::TransferTally tally;
    for (const std::string& line : lines) transfer::TallyLogLine(tally, line);
    benchmark::DoNotOptimize(tally);
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
}

void MemchrReadFloor(benchmark::State& state) {
  std::vector<char> buffer(64 * 1024);
  for (auto _ : state) {
    const int fd = ::open(Log().Path().c_str(), O_RDONLY | O_CLOEXEC);
    std::uint64_t lines = 0;
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
      const char* at = buffer.data();
      const char* end = at + got;
      while (const void* found = std::memchr(at, '\n', static_cast<std::size_t>(end - at))) {
        ++lines;
        at = static_cast<const char*>(found) + 1;
      }
    }
    ::close(fd);
    if (lines != kLines) state.SkipWithError("wrong line count");
  }
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
}

void WcLines(benchmark::State& state) {
  const std::string path = Log().Path();
  for (auto _ : state) state.SetIterationTime(RunCommand({"wc", "-l", path}).wallSeconds);
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations() * kLines));
}

BENCHMARK(OldLineCount)->Apply(FiveTimesInMilliseconds);
BENCHMARK(TallyAfterRun)->Apply(FiveTimesInMilliseconds);
BENCHMARK(TallyAllLines)->Apply(FiveTimesInMilliseconds);
BENCHMARK(TallyLinesInMemory)->Apply(FiveTimesInMilliseconds);
BENCHMARK(MemchrReadFloor)->Apply(FiveTimesInMilliseconds);
BENCHMARK(WcLines)->Apply(FiveTimesInMilliseconds)->UseManualTime();

}  // namespace
}  // namespace taviron::bench

int main(int argc, char** argv) {
  using taviron::bench::Comparison;
  taviron::bench::Log();  // written before any timing
  return taviron::bench::RunAndCompare(
      argc, argv,
      {Comparison{"OldLineCount", "WcLines", 2.0}, Comparison{"TallyAfterRun", "WcLines", 2.0},
       Comparison{"TallyAllLines", "WcLines", 1.2}, Comparison{"MemchrReadFloor", "WcLines", 2.0}});
}
