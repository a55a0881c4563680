// Fuzzes the choice of ratio factors from LIMITS.BBS. The first two bytes are
// the caller's security level, the rest the file. The choice over the whole
// file in memory and the one read record by record from the file must agree.
#include <string>

#include "door/transfer/limits.h"
#include "fuzz/fuzz_check.h"

using namespace taviron;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const auto level = static_cast<std::uint16_t>(data[0] | (data[1] << 8));
  const std::string file = fuzz::Bytes(data + 2, size - 2);

  const transfer::RatioFactors chosen = transfer::SelectRatioFactors(file, level);

  fake::FakeFileSystem files;
  files.Put("C:\\BBS\\LIMITS.BBS", file);
  const transfer::RatioFactors read = transfer::ReadRatioFactors(files, "C:\\BBS", level);
  FUZZ_REQUIRE(read.kbFactor == chosen.kbFactor);
  FUZZ_REQUIRE(read.fileFactor == chosen.fileFactor);

  // The factors come from a record at or below the caller's level.
  if (chosen.kbFactor != 0 || chosen.fileFactor != 0) {
    FUZZ_REQUIRE(file.size() >= transfer::kLimitsRecordSize);
    const auto first = transfer::DecodeLimitsRecord(file);
    FUZZ_REQUIRE(first && first->securityLevel <= level);
  }
  return 0;
}
