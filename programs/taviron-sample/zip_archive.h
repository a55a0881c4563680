// A minimal ZIP writer (entries stored without compression), enough to give
// the sample BBS archives that any unzip program opens.
#pragma once

#include <zlib.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace taviron::sample {

// ZIP's CRC-32 is zlib's.
inline std::uint32_t Crc32(std::string_view data) {
  return static_cast<std::uint32_t>(
      ::crc32(0L, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

class ZipArchive {
 public:
  // Adds a file; `dosDate` and `dosTime` are the packed MS-DOS date and time.
  void Add(std::string name, std::string content, std::uint16_t dosDate, std::uint16_t dosTime) {
    entries_.push_back({std::move(name), std::move(content), dosDate, dosTime, 0});
  }

  std::string Bytes() {
    std::string out;
    for (Entry& entry : entries_) {
      entry.offset = static_cast<std::uint32_t>(out.size());
      Put32(out, 0x04034B50);  // local file header
      PutCommon(out, entry);
      out += entry.name;
      out += entry.content;
    }
    const std::uint32_t directoryStart = static_cast<std::uint32_t>(out.size());
    for (const Entry& entry : entries_) {
      Put32(out, 0x02014B50);  // central directory header
      Put16(out, 10);          // made by: version 1.0, MS-DOS
      PutCommon(out, entry);
      Put16(out, 0);  // comment length
      Put16(out, 0);  // disk number
      Put16(out, 0);  // internal attributes
      Put32(out, 0);  // external attributes
      Put32(out, entry.offset);
      out += entry.name;
    }
    const std::uint32_t directorySize = static_cast<std::uint32_t>(out.size()) - directoryStart;
    Put32(out, 0x06054B50);  // end of central directory
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, static_cast<std::uint16_t>(entries_.size()));
    Put16(out, static_cast<std::uint16_t>(entries_.size()));
    Put32(out, directorySize);
    Put32(out, directoryStart);
    Put16(out, 0);  // comment length
    return out;
  }

 private:
  struct Entry {
    std::string name;
    std::string content;
    std::uint16_t date;
    std::uint16_t time;
    std::uint32_t offset;
  };

  static void Put16(std::string& out, std::uint16_t v) {
    out += static_cast<char>(v & 0xFF);
    out += static_cast<char>(v >> 8);
  }
  static void Put32(std::string& out, std::uint32_t v) {
    Put16(out, static_cast<std::uint16_t>(v & 0xFFFF));
    Put16(out, static_cast<std::uint16_t>(v >> 16));
  }
  // The fields that the local and the central header share, up to the name.
  static void PutCommon(std::string& out, const Entry& entry) {
    const auto size = static_cast<std::uint32_t>(entry.content.size());
    Put16(out, 10);  // version needed: 1.0
    Put16(out, 0);   // flags
    Put16(out, 0);   // method: stored
    Put16(out, entry.time);
    Put16(out, entry.date);
    Put32(out, Crc32(entry.content));
    Put32(out, size);
    Put32(out, size);
    Put16(out, static_cast<std::uint16_t>(entry.name.size()));
    Put16(out, 0);  // extra field length
  }

  std::vector<Entry> entries_;
};

}  // namespace taviron::sample
