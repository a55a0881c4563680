// Counting and tallying the transfer program's log lines.
#include "transfer/transfer_log.h"

#include "transfer/transfer_rules.h"

namespace taviron::transfer {
namespace {

// The numeric value of the columns first..last (counted from 1), 0 for a
// field that lies beyond the end of the line.
double Field(std::string_view line, std::size_t first, std::size_t last) {
  // Keeps substr from throwing when the line ends before the field; a line that ends inside it
  // yields the part that is there.
  if (line.size() < first) return 0.0;
  return NumericValue(line.substr(first - 1, last - first + 1));
}

}  // namespace

void TallyLogLine(TransferTally& tally, std::string_view line) {
  // Twelve characters are the least that make line[11], the direction letter, readable.
  if (line.size() < 12 || line[0] != ' ' || line[1] != ' ') return;
  const char direction = line[11];
  if (direction != 'R' && direction != 'S' && direction != 'r' && direction != 's') return;

  // Columns 23-30 hold hours, minutes and seconds with a separator between them: 01:02:03 gives
  // 3600 + 120 + 3 = 3723.
  const float seconds = static_cast<float>(Field(line, 23, 24) * 3600.0 +
                                           Field(line, 26, 27) * 60.0 + Field(line, 29, 30));
  const float bytes = static_cast<float>(Field(line, 13, 21));
  switch (direction) {
    case 'R':
      ++tally.rCount;
      tally.rBytes += bytes;
      tally.rSeconds += seconds;
      break;
    case 'S':
      ++tally.sCount;
      tally.sBytes += bytes;
      tally.sSeconds += seconds;
      break;
    // A lower-case letter adds its time only, leaving the file count and bytes alone.
    case 'r':
      tally.rSeconds += seconds;
      break;
    default:
      tally.sSeconds += seconds;
      break;
  }
}

// Reads the log to its end, so tallying afterwards needs a reader back at the start.
std::uint64_t CountLogLines(platform::TextReader& log) {
  std::uint64_t lines = 0;
  while (log.SkipLine()) ++lines;
  return lines;
}

TransferTally TallyRunLines(platform::TextReader& log, std::uint64_t oldLines) {
  TransferTally tally;
  for (std::uint64_t passed = 0; passed < oldLines; ++passed) {
    // A log with fewer than oldLines lines gives an untouched tally.
    if (!log.SkipLine()) return tally;
  }
  std::string line;
  while (log.ReadLineInto(line)) TallyLogLine(tally, line);
  return tally;
}

}  // namespace taviron::transfer
