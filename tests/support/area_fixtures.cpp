// FLSEARCH.BBS records and the file-area fixture.
#include "tests/support/area_fixtures.h"

#include <algorithm>

#include "door/areas/area_table.h"

namespace taviron::fixtures {
namespace {

constexpr char kFiller = '\xEE';

// Overwrites in place and cuts the text at the width, so the record keeps its size and a short
// text leaves filler behind it.
void PutField(std::string& out, std::size_t offset, std::size_t width, const std::string& text) {
  out.replace(offset, std::min(width, text.size()), text.substr(0, width));
}

}  // namespace

std::string AreaRecordBytes(const AreaRecord& record) {
  std::string out(kAreaRecordSize, kFiller);
  // The length byte is not cut to the field: a 70-character name writes 70 here but only 60
  // characters below.
  out[0] =
      static_cast<char>(record.nameLength.value_or(static_cast<std::uint8_t>(record.name.size())));
  PutField(out, 1, 60, record.name);
  out[61] =
      static_cast<char>(record.pathLength.value_or(static_cast<std::uint8_t>(record.path.size())));
  PutField(out, 62, 79, record.path);
  // Low byte first: 300 is stored as 0x2C 0x01.
  out[141] = static_cast<char>(record.security & 0xFF);
  out[142] = static_cast<char>(record.security >> 8);
  // Four sets fill offsets 143 to 146; the filler from 147 to 252 stays.
  for (std::size_t set = 0; set < record.flags.size(); ++set)
    out[143 + set] = static_cast<char>(record.flags[set]);
  return out;
}

std::string FlsearchFile(const std::vector<AreaRecord>& records) {
  std::string out;
  for (const auto& record : records) out += AreaRecordBytes(record);
  return out;
}

std::vector<AreaRecord> OpenAreas(int count, const std::string& path) {
  std::vector<AreaRecord> records;
  for (int n = 1; n <= count; ++n)
    records.push_back(AreaRecord{.name = "Area " + std::to_string(n), .path = path});
  return records;
}

AreaDoor::AreaDoor(int capacity) {
  // 384 bytes for each area, 76800 for the default 200, set before SizeTables runs.
  m.memory.bytes = 384ULL * static_cast<unsigned>(capacity);
  s.config.systemDir = "C:\\BBS";
  s.caller.securityLevel = 100;
  areas::SizeTables(s);
}

void AreaDoor::PutAreas(const std::vector<AreaRecord>& records) {
  m.files.Put(kAreaFile, FlsearchFile(records));
}

}  // namespace taviron::fixtures
