// LIMITS.BBS: the BBS's ratio factors by security level, 73-byte records in
// ascending order of level. The factors that apply to a caller come from the
// last record before the first one whose level is above the caller's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "door/transfer/transfer_rules.h"
#include "layers/file_layouts/layouts.h"
#include "layers/platform/files.h"

namespace taviron::transfer {

inline constexpr std::size_t kLimitsRecordSize = bbs_files::limits::kRecordSize;

struct LimitsRecord {
  std::uint16_t securityLevel = 0;  // offset 0, low byte first
  std::uint8_t kbFactor = 0;        // offset 18
  std::uint8_t fileFactor = 0;      // offset 20
};

// Decodes one record; nothing unless all 73 bytes are there.
std::optional<LimitsRecord> DecodeLimitsRecord(std::string_view bytes);

// The factors for a caller's level over the bytes of a whole file. A record cut
// short at the end contributes nothing.
RatioFactors SelectRatioFactors(std::string_view fileBytes, std::uint16_t securityLevel);

// Reads systemDir\LIMITS.BBS for a caller's level; a missing or unreadable
// file has no records. Nothing here fails; when the file cannot be opened,
// `unreadBecause` (when given) receives the path tried and the reason.
RatioFactors ReadRatioFactors(platform::FileSystem& files, const std::string& systemDir,
                              std::uint16_t securityLevel, std::string* unreadBecause = nullptr);

}  // namespace taviron::transfer
