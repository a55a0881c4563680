// The transfer program's log: how many lines it holds, and the sums of what
// the lines written by one run report. Its columns are described in
// layers/file_layouts/transfer_log_line.h.
#pragma once

#include <cstdint>
#include <string_view>

#include "layers/platform/files.h"

namespace taviron::transfer {

// R is a file the BBS received (the caller's upload), S one it sent.
struct TransferTally {
  long long rCount = 0;
  long long sCount = 0;
  float rBytes = 0;
  float sBytes = 0;
  float rSeconds = 0;
  float sSeconds = 0;
};

// Adds one log line to the tally. "R" and "S" count the file, its bytes and
// its time; "r" and "s" only the time; any other line adds nothing.
void TallyLogLine(TransferTally& tally, std::string_view line);

// The number of lines left in the reader.
std::uint64_t CountLogLines(platform::TextReader& log);

// Passes over the first `oldLines` lines (those of earlier runs) and tallies
// every line after them.
TransferTally TallyRunLines(platform::TextReader& log, std::uint64_t oldLines);

}  // namespace taviron::transfer
