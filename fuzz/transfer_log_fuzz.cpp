// Fuzzes the transfer program's log: the line count, the tally of the lines
// after the old ones, and the booking of that tally on the caller. The first
// input byte is the number of old lines, the rest the log.
#include <string>
#include <string_view>
#include <vector>

#include "door/transfer/accounting.h"
#include "door/transfer/transfer_log.h"
#include "door/transfer/transfer_rules.h"
#include "fuzz/fuzz_check.h"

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
