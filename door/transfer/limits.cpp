// Reading LIMITS.BBS and choosing the caller's ratio factors.
#include "door/transfer/limits.h"

#include <array>
#include <string>

#include "layers/file_layouts/little_endian.h"

namespace taviron::transfer {
namespace {

// Applies the selection rule to the next record in file order; false once
// reading stops at a record above the caller's level.
bool TakeRecord(const LimitsRecord& record, std::uint16_t securityLevel, RatioFactors& factors) {
  if (securityLevel < record.securityLevel) return false;
  factors = {record.kbFactor, record.fileFactor};
  return true;
}

// Fills `buffer` as far as the file allows; short only at the end of the file.
std::size_t ReadFully(platform::ByteFile& file, std::uint8_t* buffer, std::size_t count) {
  std::size_t got = 0;
  while (got < count) {
    const std::size_t n = file.Read(buffer + got, count - got);
    if (n == 0) break;
    got += n;
  }
  return got;
}

}  // namespace

std::optional<LimitsRecord> DecodeLimitsRecord(std::string_view bytes) {
  if (bytes.size() < kLimitsRecordSize) return std::nullopt;
  LimitsRecord record;
  record.securityLevel = bbs_files::WordAt(bytes, bbs_files::limits::kSecurityOffset);
  record.kbFactor = bbs_files::ByteAt(bytes, bbs_files::limits::kKbFactorOffset);
  record.fileFactor = bbs_files::ByteAt(bytes, bbs_files::limits::kFileFactorOffset);
  return record;
}

RatioFactors SelectRatioFactors(std::string_view fileBytes, std::uint16_t securityLevel) {
  RatioFactors factors;
  for (std::size_t at = 0; at < fileBytes.size(); at += kLimitsRecordSize) {
    const auto record = DecodeLimitsRecord(fileBytes.substr(at, kLimitsRecordSize));
    if (!record || !TakeRecord(*record, securityLevel, factors)) break;
  }
  return factors;
}

RatioFactors ReadRatioFactors(platform::FileSystem& files, const std::string& systemDir,
                              std::uint16_t securityLevel, std::string* unreadBecause) {
  auto file = files.OpenBytes(systemDir + "\\LIMITS.BBS", false);
  RatioFactors factors;
  // A missing file or a read past its end is how the list of records ends,
  // not a failure.
  if (!file) {
    if (unreadBecause != nullptr) *unreadBecause = files.LastFailure();
    return factors;
  }
  std::array<std::uint8_t, kLimitsRecordSize> buffer{};
  for (;;) {
    const std::size_t got = ReadFully(*file, buffer.data(), buffer.size());
    const auto record = DecodeLimitsRecord({reinterpret_cast<const char*>(buffer.data()), got});
    if (!record || !TakeRecord(*record, securityLevel, factors)) break;
  }
  return factors;
}

}  // namespace taviron::transfer
