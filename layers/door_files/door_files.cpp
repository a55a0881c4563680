// Builds the door's EXITINFO.BBS and DORINFO<node>.DEF from a call and
// reads the door's counters back.
#include "layers/door_files/door_files.h"

#include <array>
#include <string>

#include "layers/door_files/drop_text.h"
#include "layers/file_layouts/little_endian.h"

namespace taviron::door_files {

namespace {

using bbs_files::PutWord;
using bbs_files::WordAt;

// Checks no bounds: the caller cuts `text` to its field first. "Ann" at 241 puts 3 in byte 241 and
// the letters in 242 to 244; the rest of the field keeps what it held.
void PutText(std::vector<std::uint8_t>& bytes, std::size_t at, const std::string& text) {
  bytes[at] = static_cast<std::uint8_t>(text.size());
  for (std::size_t i = 0; i < text.size(); ++i)
    bytes[at + 1 + i] = static_cast<std::uint8_t>(text[i]);
}

// The record must reach past the whole field, which DecodeHostRecord's size check ensures. The
// length byte is compared with the field width before any copying, so a bad length cannot pull in
// the bytes of later fields. When a control byte is found, `text` has already been overwritten.
bool TakeText(const std::vector<std::uint8_t>& record, std::size_t at, std::size_t field,
              const char* what, std::string& text, std::string& error) {
  const std::size_t length = record[at];
  if (length > field) {
    error = std::string(what) + " length " + std::to_string(length) + " is above " +
            std::to_string(field);
    return false;
  }
  text.assign(reinterpret_cast<const char*>(record.data() + at + 1), length);
  if (HasControlBytes(text)) {
    error = std::string(what) + " holds a control byte";
    return false;
  }
  return true;
}

// The first word of a name and the rest, for the two name lines.
std::pair<std::string, std::string> SplitName(const std::string& name) {
  // "John van Dyke" gives "John" and "van Dyke". A single word gives an empty second part, which
  // still takes up its line in the drop file.
  const auto space = name.find(' ');
  if (space == std::string::npos) return {name, ""};
  return {name.substr(0, space),
          std::string(platform::Trim(std::string_view(name).substr(space + 1), kBlanks))};
}

}  // namespace

bool DecodeHostRecord(const std::vector<std::uint8_t>& record, HostCall& call, std::string& error) {
  // The door reads every field up to the daily limit; the chat wish may be missing.
  if (record.size() < kDailyLimitOffset + 2) {
    error = "holds " + std::to_string(record.size()) + " bytes; the caller record has at least " +
            std::to_string(kDailyLimitOffset + 2);
    return false;
  }
  if (!TakeText(record, kNameOffset, kNameField, "the name", call.userName, error) ||
      !TakeText(record, kCityOffset, kCityField, "the city", call.city, error)) {
    return false;
  }
  call.ansi = (record[kAttributeOffset] & kAnsiBit) != 0;
  for (std::size_t set = 0; set < 4; ++set) call.flags[set] = record[kFlagOffset + set];
  call.securityLevel = WordAt(record, kSecurityOffset);
  // RecordCounters returns nothing only below 385 bytes, which the size check has ruled out, so
  // the result can be dereferenced directly.
  call.counters = *RecordCounters(record);
  call.todayKB = WordAt(record, kTodayOffset);
  call.dailyLimitKB = WordAt(record, kDailyLimitOffset);
  // The chat byte is at 453, so it exists only from 454 bytes up. A missing byte, or a value other
  // than 1, means no chat.
  call.wantsChat = record.size() > kChatOffset && record[kChatOffset] == 1;
  return true;
}

std::vector<std::uint8_t> DoorRecord(const HostCall& call) {
  // With a host record the other fields of `call` are not consulted, counters included: a change
  // has to be put into `hostRecord` to reach the door. The record must hold the daily limit's
  // word, since WordAt checks no bounds.
  if (!call.hostRecord.empty()) {
    std::vector<std::uint8_t> record = call.hostRecord;
    if (WordAt(record, kDailyLimitOffset) == 0) PutWord(record, kDailyLimitOffset, kNoDailyLimit);
    return record;
  }
  std::vector<std::uint8_t> record(kRecordSize, 0);
  // The cut keeps PutText inside its field: 35 characters fill bytes 242 to 276, and the city's
  // length byte follows at 277.
  PutText(record, kNameOffset, call.userName.substr(0, kNameField));
  PutText(record, kCityOffset, call.city.substr(0, kCityField));
  record[kAttributeOffset] = call.ansi ? kAnsiBit : 0;
  for (std::size_t set = 0; set < 4; ++set) record[kFlagOffset + set] = call.flags[set];
  PutWord(record, kSecurityOffset, call.securityLevel);
  PutCounters(record, call.counters);
  PutWord(record, kTodayOffset, call.todayKB);
  PutWord(record, kDailyLimitOffset, call.dailyLimitKB == 0 ? kNoDailyLimit : call.dailyLimitKB);
  record[kChatOffset] = call.wantsChat ? 1 : 0;
  return record;
}

std::uint32_t DoorLineSpeed(std::uint32_t hostSpeed) {
  static constexpr std::array<std::uint32_t, 11> kServed = {75,   110,  150,  300,  600,  1200,
                                                            1800, 2400, 4800, 9600, 19200};
  // A speed below 75, 0 included, has no served speed at or under it and gets 19200, as does
  // everything from 19200 up.
  if (hostSpeed < kServed.front() || hostSpeed >= kServed.back()) return kServed.back();
  std::uint32_t speed = kServed.front();
  // The last match wins, so the table must stay in rising order: 14400 passes 9600, fails 19200
  // and gives 9600. The test above relies on that order too, through front() and back().
  for (const std::uint32_t served : kServed) {
    if (served <= hostSpeed) speed = served;
  }
  return speed;
}

std::string DoorDropFile(const HostCall& call, std::string_view doorBbsName) {
  // Serial and socket calls look alike to the door: both become COM1 with a served speed, and only
  // a local call gets COM0 and 0 baud.
  const bool local = call.comm == CommType::Local;
  const auto [sysopFirst, sysopLast] = SplitName(call.sysopName);
  const auto [first, last] = SplitName(call.userName);
  // A line's meaning is its position, so an empty value must stay as an empty line; leaving it out
  // would shift all that follow.
  const std::string lines[] = {
      call.bbsName.empty() ? std::string(doorBbsName) : call.bbsName,
      sysopFirst,
      sysopLast,
      local ? "COM0" : "COM1",
      (local ? std::string("0") : std::to_string(DoorLineSpeed(call.speed))) + " BAUD,N,8,1",
      "0",
      first,
      last,
      call.city,
      call.ansi ? "1" : "0",
      std::to_string(call.securityLevel),
      std::to_string(call.minutesLeft),
  };
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

std::optional<Counters> RecordCounters(const std::vector<std::uint8_t>& record) {
  if (record.size() < kCountersOffset + kCountersSize) return std::nullopt;
  return Counters{WordAt(record, kCountersOffset), WordAt(record, kCountersOffset + 2),
                  WordAt(record, kCountersOffset + 4), WordAt(record, kCountersOffset + 6)};
}

void PutCounters(std::vector<std::uint8_t>& record, const Counters& counters) {
  // A record shorter than 385 bytes is left unchanged and the caller is not told.
  if (record.size() < kCountersOffset + kCountersSize) return;
  PutWord(record, kCountersOffset, counters.uploads);
  PutWord(record, kCountersOffset + 2, counters.downloads);
  PutWord(record, kCountersOffset + 4, counters.uploadKB);
  PutWord(record, kCountersOffset + 6, counters.downloadKB);
}

Counters Rise(const Counters& before, const Counters& after) {
  const auto up = [](std::uint16_t from, std::uint16_t to) {
    // The subtraction is done in int, and the test keeps it from going below 0: 10 to 12 gives 2,
    // while 12 to 10 gives 0 instead of wrapping to 65534.
    return static_cast<std::uint16_t>(to > from ? to - from : 0);
  };
  return {up(before.uploads, after.uploads), up(before.downloads, after.downloads),
          up(before.uploadKB, after.uploadKB), up(before.downloadKB, after.downloadKB)};
}

std::optional<DoorConfigValues> ReadDoorConfigText(std::string_view text, std::string& error) {
  std::string splitError;
  const auto lines = SplitLines(text, splitError);
  if (!lines) {
    error = "TAVIRON.CFG " + splitError;
    return std::nullopt;
  }
  std::vector<std::string_view> values;
  for (const std::string_view line : *lines) {
    if (!line.empty() && line.front() == ';') continue;
    values.push_back(line);
  }
  if (values.size() < 9) {
    error = "TAVIRON.CFG holds " + std::to_string(values.size()) + " values; it needs 9";
    return std::nullopt;
  }
  DoorConfigValues config{std::string(values[0]), std::string(values[2]), std::string(values[6])};
  // LocateDoorFiles adds its own backslash before each file name, so "C:\BBS\" is stored as
  // "C:\BBS".
  if (!config.systemDir.empty() && config.systemDir.back() == '\\') config.systemDir.pop_back();
  config.nodeNumber = std::string(platform::TrimStart(config.nodeNumber));
  // The node number becomes part of the DORINFO file name, where a slash or backslash would lead
  // into another directory. Blanks are dropped first, so a value of nothing else counts as empty.
  if (config.nodeNumber.empty() || config.nodeNumber.find_first_of("/\\") != std::string::npos ||
      HasControlBytes(config.nodeNumber) || HasControlBytes(config.systemDir)) {
    error = "TAVIRON.CFG: the system directory or the node number holds a byte no file name may";
    return std::nullopt;
  }
  return config;
}

}  // namespace taviron::door_files
