// The two binary files the door reads for its file areas and ratio factors,
// FLSEARCH.BBS (253-byte area records) and LIMITS.BBS (73-byte records of
// factors by security level): their layout, their encoding, and a decoder
// that stops where the door stops.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layers/file_layouts/layouts.h"

namespace taviron::areas_file {

inline constexpr std::size_t kAreaRecordSize = bbs_files::flsearch::kRecordSize;
inline constexpr std::size_t kAreaNameLengthOffset = bbs_files::flsearch::kNameLengthOffset;
inline constexpr std::size_t kAreaNameField = bbs_files::flsearch::kNameField;
inline constexpr std::size_t kAreaPathLengthOffset = bbs_files::flsearch::kPathLengthOffset;
inline constexpr std::size_t kAreaPathField = bbs_files::flsearch::kPathField;
inline constexpr std::size_t kAreaLevelOffset = bbs_files::flsearch::kSecurityOffset;
inline constexpr std::size_t kAreaFlagsOffset = bbs_files::flsearch::kFlagsOffset;
// The door's table holds at most this many areas, fewer on a small machine.
inline constexpr std::size_t kMaxAreas = 32767;

inline constexpr std::size_t kLimitsRecordSize = bbs_files::limits::kRecordSize;
inline constexpr std::size_t kLimitsLevelOffset = bbs_files::limits::kSecurityOffset;
inline constexpr std::size_t kLimitsKbFactorOffset = bbs_files::limits::kKbFactorOffset;
inline constexpr std::size_t kLimitsFileFactorOffset = bbs_files::limits::kFileFactorOffset;

// One file area. Name and path are code page 437 bytes as they stand in the
// file; bit f-1 of flags[s] is flag f of set s (set A is 0).
struct Area {
  std::string name;
  std::string path;
  std::uint16_t level = 0;
  std::array<std::uint8_t, 4> flags{};
  bool operator==(const Area&) const = default;
};

struct Limits {
  std::uint16_t level = 0;
  std::uint8_t kbFactor = 0;
  std::uint8_t fileFactor = 0;
  bool operator==(const Limits&) const = default;
};

// What a file holds as the door reads it, and where it stops reading.
template <typename Record>
struct Decoded {
  std::vector<Record> records;
  // Why the door stops before the end of the file, if it does.
  std::optional<std::string> stop;
};

// Whole files; unused bytes are zero. The areas' texts must fit their fields.
std::string EncodeAreas(const std::vector<Area>& areas);
std::string EncodeLimits(const std::vector<Limits>& limits);

// Records in file order, up to the first one the door does not take whole.
Decoded<Area> DecodeAreas(std::string_view bytes);
Decoded<Limits> DecodeLimits(std::string_view bytes);

}  // namespace taviron::areas_file
