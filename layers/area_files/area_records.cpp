// Encoding and decoding of FLSEARCH.BBS and LIMITS.BBS records.
#include "layers/area_files/area_records.h"

#include <stdexcept>

#include "layers/file_layouts/little_endian.h"

namespace taviron::areas_file {
namespace {

using bbs_files::ByteAt;
using bbs_files::PutWord;
using bbs_files::WordAt;

// A length byte at `offset` and the text in the `width` bytes after it.
void PutCounted(std::string& record, std::size_t offset, std::size_t width, std::string_view text) {
  // Checked before the first write: a longer text would run into the fields that follow it in the
  // record.
  if (text.size() > width) throw std::length_error("text longer than its field");
  record[offset] = static_cast<char>(text.size());
  // Replaces as many bytes as it writes, so the record keeps its size and the later offsets stay
  // true. What the text leaves of its field keeps the zeros the record was made with.
  record.replace(offset + 1, text.size(), text);
}

std::string Plural(std::size_t n, std::string_view word) {
  // Only 1 goes without the s: "1 byte", "2 bytes".
  return std::to_string(n) + " " + std::string(word) + (n == 1 ? "" : "s");
}

}  // namespace

std::string EncodeAreas(const std::vector<Area>& areas) {
  std::string file;
  file.reserve(areas.size() * kAreaRecordSize);
  for (const Area& area : areas) {
    // The record has its full size from the start, because the fields are written in place at
    // fixed offsets and not appended.
    std::string record(kAreaRecordSize, '\0');
    PutCounted(record, kAreaNameLengthOffset, kAreaNameField, area.name);
    PutCounted(record, kAreaPathLengthOffset, kAreaPathField, area.path);
    PutWord(record, kAreaLevelOffset, area.level);
    for (std::size_t set = 0; set < area.flags.size(); ++set)
      record[kAreaFlagsOffset + set] = static_cast<char>(area.flags[set]);
    file += record;
  }
  return file;
}

std::string EncodeLimits(const std::vector<Limits>& limits) {
  std::string file;
  file.reserve(limits.size() * kLimitsRecordSize);
  for (const Limits& entry : limits) {
    // Bytes that none of the three fields covers go out as the zeros set here.
    std::string record(kLimitsRecordSize, '\0');
    PutWord(record, kLimitsLevelOffset, entry.level);
    record[kLimitsKbFactorOffset] = static_cast<char>(entry.kbFactor);
    record[kLimitsFileFactorOffset] = static_cast<char>(entry.fileFactor);
    file += record;
  }
  return file;
}

// Walks the file in steps of one record and keeps what it has read when it must stop: `records`
// then holds all before the fault and `stop` says why. Without `stop` the file ended exactly on a
// record. An empty file gives no records and no `stop`.
Decoded<Area> DecodeAreas(std::string_view bytes) {
  Decoded<Area> decoded;
  std::size_t at = 0;
  // `at` moves only past a whole record, so it never exceeds the size and the unsigned subtraction
  // cannot wrap. With 253-byte records, 600 bytes give two records and leave 94 bytes.
  for (; bytes.size() - at >= kAreaRecordSize; at += kAreaRecordSize) {
    const std::string_view record = bytes.substr(at, kAreaRecordSize);
    // Counts from 1, for the message; the record is not yet in the list.
    const std::size_t number = decoded.records.size() + 1;
    const std::size_t nameLength = ByteAt(record, kAreaNameLengthOffset);
    const std::size_t pathLength = ByteAt(record, kAreaPathLengthOffset);
    // Both lengths are tested before either text is cut out, as a larger one would take in bytes
    // of the next field. A length of 60 passes, 61 ends the reading, and the record that holds it
    // is not kept.
    if (nameLength > kAreaNameField) {
      decoded.stop = "record " + std::to_string(number) + ": name length " +
                     std::to_string(nameLength) + " is above 60; the door reads no further";
      return decoded;
    }
    if (pathLength > kAreaPathField) {
      decoded.stop = "record " + std::to_string(number) + ": path length " +
                     std::to_string(pathLength) + " is above 79; the door reads no further";
      return decoded;
    }
    Area area;
    area.name = std::string(record.substr(kAreaNameLengthOffset + 1, nameLength));
    area.path = std::string(record.substr(kAreaPathLengthOffset + 1, pathLength));
    area.level = WordAt(record, kAreaLevelOffset);
    for (std::size_t set = 0; set < area.flags.size(); ++set)
      area.flags[set] = ByteAt(record, kAreaFlagsOffset + set);
    decoded.records.push_back(std::move(area));
  }
  // Reached only when the loop ran out of whole records, so what is left here is shorter than one
  // record. A file of 10 bytes is reported as 10 bytes after record 0.
  if (at < bytes.size())
    decoded.stop = Plural(bytes.size() - at, "byte") + " after record " +
                   std::to_string(decoded.records.size()) +
                   " are less than a record; the door does not read them";
  return decoded;
}

Decoded<Limits> DecodeLimits(std::string_view bytes) {
  Decoded<Limits> decoded;
  std::size_t at = 0;
  // These records hold no length bytes, so a short tail is the one thing that sets `stop`: 150
  // bytes are two 73-byte records and 4 bytes over.
  for (; bytes.size() - at >= kLimitsRecordSize; at += kLimitsRecordSize) {
    const std::string_view record = bytes.substr(at, kLimitsRecordSize);
    decoded.records.push_back({WordAt(record, kLimitsLevelOffset),
                               ByteAt(record, kLimitsKbFactorOffset),
                               ByteAt(record, kLimitsFileFactorOffset)});
  }
  if (at < bytes.size())
    decoded.stop = Plural(bytes.size() - at, "byte") + " after record " +
                   std::to_string(decoded.records.size()) +
                   " are less than a record; the door does not use them";
  return decoded;
}

}  // namespace taviron::areas_file
