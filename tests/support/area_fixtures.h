// The file-area layer of the session fixtures, and builders of FLSEARCH.BBS
// files: 253-byte area records, with the length bytes open to override so
// that malformed records are easy to make.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/session_fixtures.h"

namespace taviron::fixtures {

inline constexpr std::size_t kAreaRecordSize = 253;

struct AreaRecord {
  std::string name{};
  std::string path{};
  std::uint16_t security = 0;
  std::array<std::uint8_t, 4> flags{};  // set 1 first; bit 0 is flag 1
  // Length bytes written instead of the real lengths (for malformed records).
  std::optional<std::uint8_t> nameLength{};
  std::optional<std::uint8_t> pathLength{};
};

// One record. The unused parts of the name and path fields and the 106 spare
// bytes are filled with non-blank filler, so a reader that looks past the
// length bytes shows up in the results.
std::string AreaRecordBytes(const AreaRecord& record);

// A whole file of records in order.
std::string FlsearchFile(const std::vector<AreaRecord>& records);

// `count` open areas named "Area 1" ... with the path `path`.
std::vector<AreaRecord> OpenAreas(int count, const std::string& path = "C:\\FILES");

inline constexpr char kAreaFile[] = "C:\\BBS\\FLSEARCH.BBS";

// A connected caller with security 100, the BBS in C:\BBS and tables sized
// for `capacity` areas.
struct AreaDoor : SessionFixture {
  explicit AreaDoor(int capacity = 200);
  void PutAreas(const std::vector<AreaRecord>& records);
};

}  // namespace taviron::fixtures
