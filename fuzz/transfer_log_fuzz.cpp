// Fuzzes the transfer program's log: the line count, the tally of the lines
// after the old ones, and the booking of that tally on the caller. The first
// input byte is the number of old lines, the rest the log. The same bytes go
// through the host's buffered reader as well, in buffers and reads small
// enough that lines cross refills and 64-byte blocks, and must give the
// lines of the plain split, their count and the same tally.
#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "door/transfer/accounting.h"
#include "door/transfer/transfer_log.h"
#include "door/transfer/transfer_rules.h"
#include "fuzz/fuzz_check.h"
#include "layers/platform/fake/chunked_text_reader.h"

using namespace taviron;

namespace {

constexpr char kLogPath[] = "C:\\BIMODEM\\BIMODEM.LOG";

std::unique_ptr<platform::TextReader> Open(fake::FakeMachine& machine) {
  auto reader = machine.files.OpenText(kLogPath);
  FUZZ_REQUIRE(reader != nullptr);
  return reader;
}

// The tally of one line against its fields read with the general number
// reader, which the log reader's shortcuts must agree with float for float.
void CheckAgainstGeneralReader(std::string_view line) {
  transfer::TransferTally one;
  transfer::TallyLogLine(one, line);
  const bool transferLine = line.size() >= 12 && line[0] == ' ' && line[1] == ' ';
  const char direction = transferLine ? line[11] : '\0';
  const auto field = [line](std::size_t first, std::size_t width) {
    return line.size() < first ? 0.0 : transfer::NumericValue(line.substr(first - 1, width));
  };
  const auto seconds =
      static_cast<float>(field(23, 2) * 3600.0 + field(26, 2) * 60.0 + field(29, 2));
  const auto bytes = static_cast<float>(field(13, 9));
  const auto when = [](bool booked, float value) { return booked ? value : 0.0f; };
  FUZZ_REQUIRE(one.rCount == (direction == 'R' ? 1 : 0));
  FUZZ_REQUIRE(one.sCount == (direction == 'S' ? 1 : 0));
  FUZZ_REQUIRE(one.rBytes == when(direction == 'R', bytes));
  FUZZ_REQUIRE(one.sBytes == when(direction == 'S', bytes));
  FUZZ_REQUIRE(one.rSeconds == when(direction == 'R' || direction == 'r', seconds));
  FUZZ_REQUIRE(one.sSeconds == when(direction == 'S' || direction == 's', seconds));
}

bool SameTally(const transfer::TransferTally& a, const transfer::TransferTally& b) {
  return a.rCount == b.rCount && a.sCount == b.sCount && a.rBytes == b.rBytes &&
         a.sBytes == b.sBytes && a.rSeconds == b.rSeconds && a.sSeconds == b.sSeconds;
}

// The buffered reader over `log` against the plain split of it.
void CheckBufferedReader(const std::string& log, std::uint64_t oldLines, std::uint8_t seed) {
  const std::vector<std::string> lines = fake::LinesOfText(log);
  transfer::TransferTally expected;
  for (std::size_t i = oldLines; i < lines.size(); ++i) transfer::TallyLogLine(expected, lines[i]);
  const std::vector<std::size_t> chunks = {1u + seed % 7u, 64, 3, 200};
  for (std::size_t capacity : {1u, 5u, 64u, 100u, 4096u}) {
    fake::ChunkedTextReader reader(log, capacity, chunks);
    std::vector<std::string> read;
    while (auto line = reader.ReadLine()) read.push_back(*line);
    FUZZ_REQUIRE(read == lines);
    fake::ChunkedTextReader counter(log, capacity, chunks);
    FUZZ_REQUIRE(transfer::CountLogLines(counter) == lines.size());
    fake::ChunkedTextReader tallier(log, capacity, chunks);
    FUZZ_REQUIRE(SameTally(transfer::TallyRunLines(tallier, oldLines), expected));
    // Passed over in steps of `seed`, then the rest in batches of views.
    fake::ChunkedTextReader viewer(log, capacity, chunks);
    const std::size_t step = 1u + seed % 5u;
    std::size_t at = 0;
    while (at < oldLines && at < lines.size()) {
      const std::size_t want = std::min<std::size_t>(step, oldLines - at);
      const std::uint64_t skipped = viewer.SkipLines(want);
      FUZZ_REQUIRE(skipped == std::min<std::size_t>(want, lines.size() - at));
      at += skipped;
    }
    std::string_view views[7];
    for (std::size_t count; (count = viewer.ReadLineViews(views, 1u + seed % 7u)) > 0;) {
      for (std::size_t i = 0; i < count; ++i)
        FUZZ_REQUIRE(at < lines.size() && views[i] == lines[at++]);
    }
    FUZZ_REQUIRE(at == lines.size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::uint64_t oldLines = data[0] % 64;
  fake::FakeMachine machine;
  machine.files.Put(kLogPath, fuzz::Bytes(data + 1, size - 1));

  std::vector<std::string> lines;
  for (auto reader = Open(machine); auto line = reader->ReadLine();) lines.push_back(*line);
  const std::uint64_t count = transfer::CountLogLines(*Open(machine));
  FUZZ_REQUIRE(count == lines.size());

  const transfer::TransferTally tally = transfer::TallyRunLines(*Open(machine), oldLines);
  transfer::TransferTally expected;
  for (std::size_t i = oldLines; i < lines.size(); ++i) transfer::TallyLogLine(expected, lines[i]);
  FUZZ_REQUIRE(SameTally(tally, expected));
  for (const std::string& line : lines) CheckAgainstGeneralReader(line);
  CheckBufferedReader(std::string(reinterpret_cast<const char*>(data + 1), size - 1), oldLines,
                      data[0]);
  FUZZ_REQUIRE(tally.rCount >= 0 && tally.sCount >= 0);
  FUZZ_REQUIRE(static_cast<std::uint64_t>(tally.rCount + tally.sCount) <= count);

  // The counters are 16-bit fields: they stop at the ends instead of wrapping.
  CallerRecord caller;
  caller.uploads = 65000;
  caller.downloads = static_cast<std::uint16_t>(size);
  SessionClock clock;
  transfer::ChargeTally(caller, clock, tally);
  FUZZ_REQUIRE(caller.uploads >= 65000);
  FUZZ_REQUIRE(caller.downloads >= static_cast<std::uint16_t>(size));
  return 0;
}
