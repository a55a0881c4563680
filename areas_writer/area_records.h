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

namespace taviron::areas_file {

inline constexpr std::size_t kAreaRecordSize = 253;
inline constexpr std::size_t kAreaNameField = 60;  // after the length byte at 0
inline constexpr std::size_t kAreaPathLengthOffset = 61;
inline constexpr std::size_t kAreaPathField = 79;  // after the length byte at 61
inline constexpr std::size_t kAreaLevelOffset = 141;
inline constexpr std::size_t kAreaFlagsOffset = 143;  // four bytes, set A first
// The door's table holds at most this many areas, fewer on a small machine.
inline constexpr std::size_t kMaxAreas = 32767;

inline constexpr std::size_t kLimitsRecordSize = 73;
inline constexpr std::size_t kLimitsKbFactorOffset = 18;
inline constexpr std::size_t kLimitsFileFactorOffset = 20;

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
