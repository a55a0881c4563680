// The area list's table: loading FLSEARCH.BBS of 32,767 areas as the door's
// first visit to the list does, beside the second visit, which finds the file
// unchanged and keeps the table it read. Target: the second visit within
// 1 ms; the first is the reference of the same run.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "bench/bench_support.h"
#include "door/areas/area_table.h"
#include "door/session/session.h"
#include "layers/file_layouts/layouts.h"
#include "layers/platform/dos_path.h"
#include "layers/platform/fake/fake_machine.h"
#include "layers/platform/linux/files/linux_files.h"

namespace taviron::bench {
namespace {

constexpr int kAreas = 32767;

// The board: C:\BBS\FLSEARCH.BBS with kAreas records, left to settle (the
// door keeps a table only of a file whose times lie a few seconds back, as a
// BBS's area file does between its edits).
class Board {
 public:
  Board() : scratch_("taviron-areas"), resolver_(scratch_.Path().string()), files_(resolver_) {
    const auto bbs = scratch_.Path() / "c" / "BBS";
    std::filesystem::create_directories(scratch_.Path() / "c" / "BBS");
    std::filesystem::create_directory_symlink(scratch_.Path() / "c", scratch_.Path() / "drive_c");
    std::ofstream out(bbs / "FLSEARCH.BBS", std::ios::binary);
    for (int n = 1; n <= kAreas; ++n) {
      std::string record(bbs_files::flsearch::kRecordSize, '\0');
      const std::string name = "File area number " + std::to_string(n);
      const std::string path = "C:\\FILES\\AREA" + std::to_string(n);
      record[bbs_files::flsearch::kNameLengthOffset] = static_cast<char>(name.size());
      record.replace(bbs_files::flsearch::kNameOffset, name.size(), name);
      record[bbs_files::flsearch::kPathLengthOffset] = static_cast<char>(path.size());
      record.replace(bbs_files::flsearch::kPathOffset, path.size(), path);
      out << record;
    }
    out.close();
    std::this_thread::sleep_for(std::chrono::milliseconds(3200));
  }

  platform::linux_host::LinuxFileSystem& Files() { return files_; }

 private:
  ScratchDirectory scratch_;
  platform::DosPathResolver resolver_;
  platform::linux_host::LinuxFileSystem files_;
};

Board& TheBoard() {
  static Board board;
  return board;
}

// A session over the board's files and the fake machine's other parts, with
// the whole capacity.
struct Door {
  Door()
      : machine{TheBoard().Files(), m.files,  m.line, m.screen, m.keyboard, m.clock, m.shell,
                m.memory,           m.beeper, m.log},
        s(machine) {
    s.config.systemDir = "C:\\BBS";
    m.memory.bytes = 32767ull * 384;
    areas::SizeTables(s);
  }
  fake::FakeMachine m;
  platform::Platform machine;
  Session s;
};

void FirstVisit(benchmark::State& state) {
  Door door;
  for (auto _ : state) {
    state.PauseTiming();
    areas::SizeTables(door.s);  // a new session's table
    state.ResumeTiming();
    areas::LoadAreaTable(door.s);
    if (door.s.areas.count != kAreas) state.SkipWithError("wrong count");
  }
}

void SecondVisit(benchmark::State& state) {
  Door door;
  areas::LoadAreaTable(door.s);
  for (auto _ : state) {
    areas::LoadAreaTable(door.s);
    if (door.s.areas.count != kAreas) state.SkipWithError("wrong count");
  }
}

BENCHMARK(FirstVisit)->Apply(FiveTimesInMilliseconds);
BENCHMARK(SecondVisit)->Apply(FiveTimesInMilliseconds);

}  // namespace
}  // namespace taviron::bench

int main(int argc, char** argv) {
  using taviron::bench::Comparison;
  taviron::bench::TheBoard();  // written and settled before any timing
  return taviron::bench::RunAndCompare(argc, argv, {Comparison{"SecondVisit", "FirstVisit", 0.2}});
}
