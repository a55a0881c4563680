// A caller's download through the bridge as the end-to-end tests run it:
// the first area's archives selected, the admission check answered, one
// ZMODEM batch received and the return to the BBS.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/programs/taviron-bridge/bridge_host_run.h"

namespace taviron::bridge_test {

// The 16-bit little-endian word at `at` of a record.
std::uint16_t WordAt(const std::string& bytes, std::size_t at);

struct Zips {
  std::vector<fs::path> files;
  std::uintmax_t bytes = 0;
};

Zips ZipsOfTheFirstArea(const HostedBbs& bbs);

// The caller's first menu, then every *.zip of the first area selected and
// the transfer asked for: true once the admission check lets them through
// (the door asks for confirmation), false once it refuses.
bool SelectTheZipsAndAsk(BridgeRun& run);

// The caller's first menu, a download of the first area's *.zip and the
// return to the BBS; every file arrives in `downloads` whole.
void DownloadAndLeave(BridgeRun& run, const Zips& zips, const fs::path& downloads);

}  // namespace taviron::bridge_test
