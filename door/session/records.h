// The records that pass between the door's subsystems. They live as long as
// the session; every subsystem may read them, only the owners named in each
// comment write them.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layers/platform/files.h"

namespace taviron {

// Four sets of eight flags; set and flag numbers count from 1.
struct FlagSets {
  std::array<std::uint8_t, 4> bits{};
  bool Has(int set, int flag) const { return (bits[set - 1] >> (flag - 1)) & 1; }
};

// TAVIRON.CFG, filled once at start-up.
struct DoorConfig {
  std::string bbsName;
  std::string unusedValue;
  std::string systemDir;   // without one trailing backslash
  std::string workDir;     // without one trailing backslash
  std::string biModemDir;  // without one trailing backslash
  std::string biModemLog;
  std::string nodeNumber;
  std::string yellStart;  // hh:mm
  std::string yellEnd;    // hh:mm
};

// The caller's record from EXITINFO.BBS.
struct CallerRecord {
  std::string userName;  // up to 35 characters
  std::string city;      // up to 25 characters
  bool ansiGraphics = false;
  FlagSets userFlags;
  std::uint16_t securityLevel = 0;
  std::uint16_t uploads = 0;
  std::uint16_t downloads = 0;
  std::uint16_t uploadKB = 0;
  std::uint16_t downloadKB = 0;
  float todayDownloadKB = 0;
  float dailyLimitKB = 0;
};

// The node's drop file.
struct DropFileInfo {
  std::string portName;      // COM1 or COM2 as the drop file gives it
  std::string lineSettings;  // 2400,N,8,1; beginning with "0" in local mode
};

struct SessionClock {
  std::int16_t minutesAllowed = 0;
  std::int16_t minutesUsed = -1;
  std::string lastMinuteStamp;  // hh:mm
  bool minuteChanged = false;
  std::int16_t MinutesLeft() const {
    return static_cast<std::int16_t>(minutesAllowed - minutesUsed);
  }
};

struct FileArea {
  std::string name;  // at most 60 characters
  std::string path;  // at most 79, trimmed, without a trailing backslash
  std::uint16_t security = 0;
  FlagSets flags;
};

// The areas of the last load, numbered from 1 in file order. The capacity
// bounds every load and the DownloadList; only rows that a load filled exist.
struct AreaTable {
  int capacity = 0;
  int count = 0;
  // Rows of the largest load so far; rows[n - 1] is area n. Rows past count
  // keep what an earlier, longer load put there, as the fixed table did.
  std::vector<FileArea> rows;
  // The stamp of FLSEARCH.BBS at the load that filled the rows, and that
  // load's count: a load of the same file again reads nothing.
  std::optional<platform::FileStamp> loadedFrom;
  int loadedCount = 0;
  FileArea& Area(int number) { return rows[static_cast<std::size_t>(number - 1)]; }
  const FileArea& Area(int number) const { return rows[static_cast<std::size_t>(number - 1)]; }
};

// The files the caller chose; entries are 12-character fields padded with spaces.
struct DownloadList {
  int areaNumber = 0;
  int count = 0;
  // At least the first count entries, never more than the AreaTable capacity.
  std::vector<std::string> entries;
  const std::string& Entry(int number) const {
    return entries[static_cast<std::size_t>(number - 1)];
  }
  // Makes `entry` entry count + 1.
  void Add(const std::string& entry) {
    if (static_cast<std::size_t>(count) < entries.size()) {
      entries[static_cast<std::size_t>(count)] = entry;
    } else {
      entries.push_back(entry);
    }
    ++count;
  }
};

}  // namespace taviron
