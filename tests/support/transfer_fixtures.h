// Builders for the transfer tests: LIMITS.BBS records, transfer-log lines, and
// the download-check layer of the session fixtures.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tests/support/session_fixtures.h"

namespace taviron::fixtures {

inline constexpr char kWorkDir[] = "C:\\WORK";
inline constexpr char kBiModemDir[] = "C:\\BIMODEM";
inline constexpr char kBiModemLog[] = "C:\\BIMODEM\\BIMODEM.LOG";
inline constexpr char kTransferList[] = "C:\\WORK\\TRLIST.TMP";
inline constexpr char kLimitsPath[] = "C:\\BBS\\LIMITS.BBS";
inline constexpr char kAreaDir[] = "C:\\FILES";

struct Limits {
  std::uint16_t level = 0;
  std::uint8_t kbFactor = 0;
  std::uint8_t fileFactor = 0;
};

// One 73-byte record; the unused bytes hold a non-zero filler so that a
// reader taking the wrong offset shows.
std::string LimitsRecordBytes(const Limits& limits);
std::string LimitsFile(const std::vector<Limits>& records);

// A log line in the transfer program's columns: two spaces, a date, the
// direction letter in column 12, the byte count in 13 to 21, hh:mm:ss in 23
// to 30 and the file name.
std::string LogLine(char direction, long bytes, int hours, int minutes, int seconds,
                    const std::string& name = "FILE.ZIP");
// Lines joined with CR LF after each.
std::string LogText(const std::vector<std::string>& lines);
// `count` lines that would each count as a sent file if they were read.
std::vector<std::string> EarlierRunLines(int count);

// A session on the fake machine ready for the download check: one area at
// C:\FILES, the work and transfer-program directories, EXITINFO.BBS in
// C:\BBS, a remote caller at 2400 bps with 60 minutes left and a daily
// limit of 1000 KB, and a clock that sees no change of minute.
struct TransferFixture : SessionFixture {
  TransferFixture();

  // Fills the DownloadList of area 1 with 12-character fields.
  void Select(const std::vector<std::string>& names);
  // A file of `size` bytes in the area's directory.
  void PutAreaFile(const std::string& name, std::size_t size);
  // The EXITINFO.BBS image as it stands in the fake file system.
  std::string ExitInfo() const;
};

}  // namespace taviron::fixtures
