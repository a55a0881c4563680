// Builders for the transfer tests.
#include "tests/support/transfer_fixtures.h"

#include <cstdio>

#include "tests/support/bbs_fixtures.h"

namespace taviron::fixtures {

// Builds the files and the session state that the download check works on. Limits records and log
// lines are laid out byte by byte, since their readers go by position. The fixture's constructor
// fills the configuration, fake directories, caller and a single file area; a test then selects
// names and puts files into that area.
std::string LimitsRecordBytes(const Limits& limits) {
  std::string record(73, '\0');
  for (std::size_t i = 0; i < record.size(); ++i) record[i] = static_cast<char>(0xA0 + i % 16);
  // The level is stored low byte first: 300 becomes 2C 01.
  record[0] = static_cast<char>(limits.level & 0xFF);
  record[1] = static_cast<char>(limits.level >> 8);
  record[18] = static_cast<char>(limits.kbFactor);
  record[20] = static_cast<char>(limits.fileFactor);
  return record;
}

std::string LimitsFile(const std::vector<Limits>& records) {
  std::string file;
  for (const auto& record : records) file += LimitsRecordBytes(record);
  return file;
}

std::string LogLine(char direction, long bytes, int hours, int minutes, int seconds,
                    const std::string& name) {
  char line[128];
  // The count is padded to nine places, so a longer one would push the time and name out of their
  // columns. The buffer leaves 96 characters for the name.
  std::snprintf(line, sizeof line, "  01-02-93 %c%9ld %02d:%02d:%02d %s", direction, bytes, hours,
                minutes, seconds, name.c_str());
  return line;
}

std::string LogText(const std::vector<std::string>& lines) {
  std::string text;
  for (const auto& line : lines) text += line + "\r\n";
  return text;
}

std::vector<std::string> EarlierRunLines(int count) {
  std::vector<std::string> lines;
  for (int i = 0; i < count; ++i) lines.push_back(LogLine('S', 99000, 0, 10, 0, "OLD.ZIP"));
  return lines;
}

TransferFixture::TransferFixture() {
  s.config.systemDir = kSystemDir;
  s.config.workDir = kWorkDir;
  s.config.biModemDir = kBiModemDir;
  s.config.biModemLog = kBiModemLog;
  s.config.nodeNumber = "1";
  m.files.MakeDirectory(kWorkDir);
  m.files.MakeDirectory(kBiModemDir);
  m.files.MakeDirectory(kAreaDir);
  PutExitInfo(m);

  s.drop.portName = "COM1";
  s.drop.lineSettings = "2400,N,8,1";
  s.caller.securityLevel = 100;
  s.caller.dailyLimitKB = 1000;

  // 12:00 already seen: the checks inside the door count no minute.
  s.clock.minutesUsed = 0;
  s.clock.lastMinuteStamp = "12:00";

  s.areas.capacity = 10;
  s.areas.count = 1;
  // Ten rows exist though only the first is in use, matching the capacity set above.
  s.areas.rows.resize(10);
  s.areas.rows[0].name = "Files";
  s.areas.rows[0].path = kAreaDir;
  s.downloads.entries.resize(10);
}

void TransferFixture::Select(const std::vector<std::string>& names) {
  s.downloads.areaNumber = 1;
  s.downloads.count = static_cast<int>(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string field = names[i];
    // Pads or cuts to 12: OLD.ZIP gains five blanks, and a longer name loses its end.
    field.resize(12, ' ');
    // The constructor makes ten entries, so a test may select at most ten names.
    s.downloads.entries[i] = field;
  }
}

void TransferFixture::PutAreaFile(const std::string& name, std::size_t size) {
  m.files.Put(std::string(kAreaDir) + "\\" + name, std::string(size, 'x'));
}

std::string TransferFixture::ExitInfo() const {
  // A missing file and an empty one both give an empty string.
  return m.files.Get(kExitInfoPath).value_or("");
}

}  // namespace taviron::fixtures
