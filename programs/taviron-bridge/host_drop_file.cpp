// Reads the drop files today's hosts write: DOOR.SYS (52 lines, or the
// 31-line variant), DOOR32.SYS and DORINFOn.DEF with the EXITINFO.BBS
// beside it. Every field is outside input: a field the door needs that is
// missing, garbled or out of range refuses the whole file. Afterwards
// DOOR.SYS is raised by the door's downloads.
#include "programs/taviron-bridge/host_drop_file.h"

#include <string>
#include <utility>

#include "layers/door_files/drop_text.h"

namespace taviron::bridge {

using door_files::Clamp16;
using door_files::EqualsIgnoringCase;
using door_files::kBlanks;
using door_files::kCityField;
using door_files::kMaxRecordBytes;
using door_files::kNameField;
using door_files::LineChecks;
using door_files::Number;
using door_files::SplitLines;
using door_files::StartsWithIgnoringCase;

namespace {

constexpr std::uint64_t kMax32 = 4294967295u;
// Far above the 16 bits a HostCall keeps, so a generous time is shortened by DoorMinutes and not
// refused. It also leaves room for hosts that write seconds.
constexpr std::uint64_t kMaxMinutes = 2147483647u;
constexpr std::size_t kMaxDropLines = 64;

// Both separators count, so a DOS path such as C:\BBS\DOOR.SYS gives DOOR.SYS on Linux too. A path
// without either is returned whole.
std::string_view BaseName(std::string_view path) {
  const auto slash = path.find_last_of("/\\");
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

// Plain ASCII ranges, so the answer does not change with the locale or with the sign of char.
bool IsAlnum(char c) {
  return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// Cuts by bytes and without an error: a name or city too long for the door's field is shortened,
// it does not refuse the file.
std::string FitText(std::string text, std::size_t field) {
  if (text.size() > field) text.resize(field);
  return text;
}

// The limit has to come before the cast. 40000 minutes become 32767, where a bare cast to 16 bits
// would give -25536.
std::int16_t DoorMinutes(std::uint64_t minutes) {
  return static_cast<std::int16_t>(minutes > 32767 ? 32767 : minutes);
}

// "COMn" or "COMn:" with n from 0 to 99; nothing otherwise.
std::optional<unsigned> PortNumber(std::string_view text) {
  text = platform::Trim(text, kBlanks);
  if (!text.empty() && text.back() == ':') text.remove_suffix(1);
  if (!StartsWithIgnoringCase(text, "COM")) return std::nullopt;
  const auto number = Number(text.substr(3), 99);
  // The size test refuses a bare "COM" or "COM:" whatever Number makes of an empty text.
  if (!number || text.size() == 3) return std::nullopt;
  return static_cast<unsigned>(*number);
}

// Flags as letters, the way Synchronet writes its flag set 1: A is flag 1 of
// set 1, H flag 8, I flag 1 of set 2 and so on. A line of anything else
// (conference numbers such as "1,2,3") gives no flags.
std::array<std::uint8_t, 4> LetterFlags(std::string_view text) {
  std::array<std::uint8_t, 4> flags{};
  text = platform::Trim(text, kBlanks);
  // A first pass over the whole line before any bit is set, so that a mixed text such as "AB1"
  // gives no flags at all and not those of its letters. An empty line passes and leaves all flags
  // off.
  for (const char c : text) {
    const bool upper = c >= 'A' && c <= 'Z';
    const bool lower = c >= 'a' && c <= 'z';
    if (!upper && !lower) return {};
  }
  for (const char c : text) {
    // Letter case makes no difference. K is bit 10, so it sets bit 2 of flags[1]; Z is bit 25 and
    // sets bit 1 of flags[3], which leaves the six highest flags out of reach of letters.
    const int bit = (c >= 'a') ? c - 'a' : c - 'A';
    flags[static_cast<std::size_t>(bit / 8)] |= static_cast<std::uint8_t>(1u << (bit % 8));
  }
  return flags;
}

ReadResult Refuse(std::string error) {
  return ReadResult{std::nullopt, std::move(error)};
}

// Takes the lines by value because it drops trailing empty ones from its own copy. The number left
// settles the variant: 33 lines of which the last two are blank count as 31, while 32 to 51
// remaining lines are refused.
ReadResult ReadDoorSys(std::vector<std::string_view> lines) {
  // Empty lines after the last value (a host that ends the file with a
  // blank line) do not make another variant: no variant ends with a text.
  while (!lines.empty() && platform::Trim(lines.back(), kBlanks).empty()) lines.pop_back();
  HostCall call;
  if (lines.size() == 31) {
    call.format = DropFormat::DoorSys31;
  } else if (lines.size() >= 52) {
    call.format = DropFormat::DoorSys52;
  } else {
    return Refuse("DOOR.SYS has " + std::to_string(lines.size()) +
                  " lines; it has 31 or 52 (or a few more)");
  }
  // Line numbers count from 1. Each value read below is an optional that may be empty until
  // check.Failed() has been tested, so nothing is dereferenced before that.
  LineChecks check(lines, "DOOR.SYS");
  const auto port = PortNumber(check.Line(1));
  // PortNumber tells of a bad port only by an empty result. Without this Fail the file would pass
  // and *port would be read from an empty optional.
  if (!port) check.Fail(1, "is not a port such as COM1:");
  const auto speed = check.NumberAt(2, kMax32, "the line speed");
  auto name = check.TextAt(10, "the caller's name");
  auto city = check.TextAt(11, "the city");
  const auto level = check.NumberAt(15, 65535, "the security level");
  const auto minutes = check.NumberAt(19, kMaxMinutes, "the minutes left");
  const auto uploads = check.NumberAt(28, kMax32, "the total uploads");
  const auto downloads = check.NumberAt(29, kMax32, "the total downloads");
  const auto today = check.NumberAt(30, kMax32, "today's kilobytes");
  const auto limit = check.NumberAt(31, kMax32, "the daily limit");
  // The 31-line variant has no lines for these values. Starting them at 0 and an empty name, not
  // at nullopt, keeps the dereferences below valid for both variants.
  std::optional<std::uint64_t> uploadKB = 0, downloadKB = 0;
  std::optional<std::string> sysop = std::string();
  if (call.format == DropFormat::DoorSys52) {
    sysop = check.TextAt(35, "the sysop's name");
    uploadKB = check.NumberAt(48, kMax32, "the kilobytes uploaded");
    downloadKB = check.NumberAt(49, kMax32, "the kilobytes downloaded");
  }
  if (check.Failed()) return Refuse(check.Error());
  // Only the caller's name must have text; an empty city or sysop's name is let through here.
  if (name->empty()) return Refuse("DOOR.SYS line 10: the caller's name is empty");

  // COM0 is how the file says the caller is at the host's own console.
  call.comm = *port == 0 ? CommType::Local : CommType::Serial;
  call.speed = static_cast<std::uint32_t>(*speed);
  call.userName = FitText(std::move(*name), kNameField);
  call.city = FitText(std::move(*city), kCityField);
  call.sysopName = std::move(*sysop);
  const std::string_view graphics = platform::Trim(check.Line(20), kBlanks);
  call.ansi = EqualsIgnoringCase(graphics, "GR") ||
              (call.format == DropFormat::DoorSys52 &&
               EqualsIgnoringCase(platform::Trim(check.Line(39), kBlanks), "Y"));
  call.flags = LetterFlags(check.Line(23));
  call.securityLevel = static_cast<std::uint16_t>(*level);
  call.minutesLeft = DoorMinutes(*minutes);
  call.counters = {Clamp16(*uploads), Clamp16(*downloads), Clamp16(*uploadKB),
                   Clamp16(*downloadKB)};
  call.todayKB = Clamp16(*today);
  // A limit of 0 means that there is none, not that nothing may be downloaded.
  call.dailyLimitKB = *limit == 0 ? kNoDailyLimit : Clamp16(*limit);
  return ReadResult{std::move(call), {}};
}

ReadResult ReadDoor32(const std::vector<std::string_view>& lines) {
  // Only a shortage is refused; lines after the eleventh are ignored.
  if (lines.size() < 11) {
    return Refuse("DOOR32.SYS has " + std::to_string(lines.size()) + " lines; it has 11");
  }
  HostCall call;
  call.format = DropFormat::Door32;
  LineChecks check(lines, "DOOR32.SYS");
  const auto comm = check.NumberAt(1, 2, "the comm type");
  // Some hosts write -1 as the handle of a socket they hand over otherwise.
  const std::string_view handleText = platform::Trim(check.Line(2), kBlanks);
  // NumberAt yields unsigned values, so -1 goes round it. The 0 only keeps the optional filled and
  // must not be used as a descriptor; socketHandle gets its -1 from handleText again below.
  const auto handle = handleText == "-1" ? std::optional<std::uint64_t>(0)
                                         : check.NumberAt(2, 2147483647u, "the handle");
  const auto speed = check.NumberAt(3, kMax32, "the line speed");
  const auto bbs = check.TextAt(4, "the BBS name");
  const auto realName = check.TextAt(6, "the caller's real name");
  const auto alias = check.TextAt(7, "the caller's handle");
  const auto level = check.NumberAt(8, 65535, "the security level");
  const auto timeLeft = check.NumberAt(9, kMaxMinutes, "the minutes left");
  const auto emulation = check.NumberAt(10, 4, "the emulation");
  if (check.Failed()) return Refuse(check.Error());
  // The handle goes before the real name, which serves only when the handle is empty. The
  // reference points into one of the two optionals, so neither may be moved from while it is in
  // use.
  const std::string& name = alias->empty() ? *realName : *alias;
  if (name.empty()) return Refuse("DOOR32.SYS lines 6 and 7: the caller's name is empty");

  call.comm = *comm == 0 ? CommType::Local : *comm == 1 ? CommType::Serial : CommType::Socket;
  call.socketHandle = handleText == "-1" ? -1 : static_cast<int>(*handle);
  call.speed = static_cast<std::uint32_t>(*speed);
  call.bbsName = *bbs;
  call.userName = FitText(name, kNameField);
  call.securityLevel = static_cast<std::uint16_t>(*level);
  // WWIV writes the time left in seconds on the line meant for minutes.
  const bool seconds = StartsWithIgnoringCase(*bbs, "WWIV");
  // The division comes before the limit of 32767. 36000 seconds give 600 minutes; limited first,
  // they would give 546.
  call.minutesLeft = DoorMinutes(seconds ? *timeLeft / 60 : *timeLeft);
  // Each emulation but 0 counts as ANSI, since the call keeps only a yes or no.
  call.ansi = *emulation != 0;
  call.dailyLimitKB = kNoDailyLimit;
  return ReadResult{std::move(call), {}};
}

// DORINFO line 5: the speed, then " BAUD,N,8,1" or nothing after it.
std::optional<std::uint32_t> DorinfoSpeed(std::string_view line) {
  line = platform::Trim(line, kBlanks);
  std::size_t digits = 0;
  while (digits < line.size() && line[digits] >= '0' && line[digits] <= '9') ++digits;
  // Only the leading digits are the number: "19200 BAUD,N,8,1" splits into 19200 and "BAUD,N,8,1".
  // Other text after the digits refuses the line.
  const auto speed = Number(line.substr(0, digits), kMax32);
  if (!speed) return std::nullopt;
  const std::string_view rest = platform::Trim(line.substr(digits), kBlanks);
  if (!rest.empty() && !StartsWithIgnoringCase(rest, "BAUD")) return std::nullopt;
  return static_cast<std::uint32_t>(*speed);
}

ReadResult ReadDorinfo(const std::vector<std::string_view>& lines,
                       const std::optional<std::string>& hostRecord) {
  if (lines.size() < 12 || lines.size() > 16) {
    return Refuse("DORINFO has " + std::to_string(lines.size()) + " lines; it has 12 or 13");
  }
  HostCall call;
  call.format = DropFormat::Dorinfo;
  LineChecks check(lines, "DORINFO");
  const auto bbs = check.TextAt(1, "the BBS name");
  const auto sysopFirst = check.TextAt(2, "the sysop's name");
  const auto sysopLast = check.TextAt(3, "the sysop's name");
  const auto port = PortNumber(check.Line(4));
  if (!port) check.Fail(4, "is not a port such as COM1");
  const auto speed = DorinfoSpeed(check.Line(5));
  if (!speed) check.Fail(5, "is not a speed such as 19200 BAUD,N,8,1");
  const auto first = check.TextAt(7, "the caller's name");
  const auto last = check.TextAt(8, "the caller's name");
  const auto city = check.TextAt(9, "the city");
  const auto ansi = check.NumberAt(10, 2, "the graphics mode");
  const auto level = check.NumberAt(11, 65535, "the security level");
  const auto minutes = check.NumberAt(12, kMaxMinutes, "the minutes left");
  if (check.Failed()) return Refuse(check.Error());

  call.bbsName = *bbs;
  // An empty last name adds no blank after the first.
  call.sysopName = sysopLast->empty() ? *sysopFirst : *sysopFirst + " " + *sysopLast;
  call.comm = (*port == 0 || *speed == 0) ? CommType::Local : CommType::Serial;
  call.speed = *speed;
  call.minutesLeft = DoorMinutes(*minutes);
  if (hostRecord) {
    // The size is tested before the bytes are copied and decoded, since the record is outside
    // input too.
    if (hostRecord->size() > kMaxRecordBytes) {
      return Refuse("EXITINFO.BBS is longer than " + std::to_string(kMaxRecordBytes) + " bytes");
    }
    // The call keeps the host's bytes themselves beside what is decoded from them.
    call.hostRecord.assign(hostRecord->begin(), hostRecord->end());
    std::string error;
    // The decoder is handed the call with the BBS, sysop, port, speed and minutes already set, and
    // its failure refuses the whole file; there is no falling back to the DORINFO lines.
    if (!DecodeHostRecord(call.hostRecord, call, error)) return Refuse("EXITINFO.BBS: " + error);
    return ReadResult{std::move(call), {}};
  }
  const std::string name = last->empty() ? *first : *first + " " + *last;
  if (name.empty()) return Refuse("DORINFO lines 7 and 8: the caller's name is empty");
  call.userName = FitText(name, kNameField);
  call.city = FitText(*city, kCityField);
  call.ansi = *ansi != 0;
  call.securityLevel = static_cast<std::uint16_t>(*level);
  call.dailyLimitKB = kNoDailyLimit;
  return ReadResult{std::move(call), {}};
}

}  // namespace

std::optional<DropFormat> FormatFromName(std::string_view fileName) {
  const std::string_view name = BaseName(fileName);
  if (EqualsIgnoringCase(name, "DOOR.SYS")) return DropFormat::DoorSys52;
  if (EqualsIgnoringCase(name, "DOOR32.SYS")) return DropFormat::Door32;
  // Seven letters, a node of 0 to 2 characters and four for ".DEF" make 11 to 13. DORINFO1.DEF has
  // 12, which leaves one character for the node; DORINFO.DEF passes with an empty node.
  if (name.size() >= 11 && name.size() <= 13 && StartsWithIgnoringCase(name, "DORINFO") &&
      EqualsIgnoringCase(name.substr(name.size() - 4), ".DEF")) {
    const std::string_view node = name.substr(7, name.size() - 11);
    for (const char c : node) {
      if (!IsAlnum(c)) return std::nullopt;
    }
    return DropFormat::Dorinfo;
  }
  return std::nullopt;
}

ReadResult ReadHostDropFile(std::string_view fileName, std::string_view text,
                            const std::optional<std::string>& hostRecord) {
  // The name alone picks the reader; the content is not searched for another format.
  const auto format = FormatFromName(fileName);
  if (!format) {
    return Refuse("the name is none of DOOR.SYS, DOOR32.SYS or DORINFOn.DEF");
  }
  std::string error;
  const auto lines = SplitLines(text, error);
  if (!lines) return Refuse("the drop file " + error);
  if (lines->size() > kMaxDropLines) {
    return Refuse("the drop file has " + std::to_string(lines->size()) + " lines, too many");
  }
  switch (*format) {
    case DropFormat::Door32:
      return ReadDoor32(*lines);
    case DropFormat::Dorinfo:
      return ReadDorinfo(*lines, hostRecord);
    // FormatFromName gives DoorSys52 for either variant, and ReadDoorSys sets the real one from
    // the line count.
    case DropFormat::DoorSys52:
    case DropFormat::DoorSys31:
      break;
  }
  return ReadDoorSys(*lines);
}

// Walks the raw bytes, not split lines, so that line endings and all other fields are copied
// exactly as the host wrote them.
std::optional<std::string> RaiseDoorSysCounters(std::string_view doorSys, std::uint64_t downloads,
                                                std::uint64_t kilobytes) {
  std::string out;
  std::size_t at = 0;
  std::size_t lineNumber = 0;
  while (at < doorSys.size()) {
    ++lineNumber;
    std::size_t end = doorSys.find('\n', at);
    if (end == std::string_view::npos) end = doorSys.size();
    std::size_t textEnd = end;
    // The CR is kept out of the number and put back after it: "12\r\n" raised by 3 becomes
    // "15\r\n".
    if (textEnd > at && doorSys[textEnd - 1] == '\r') --textEnd;
    const std::string_view text = doorSys.substr(at, textEnd - at);
    if (lineNumber == 29 || lineNumber == 30) {
      const auto value = Number(text, 4294967295u);
      if (!value) return std::nullopt;
      out += std::to_string(*value + (lineNumber == 29 ? downloads : kilobytes));
      out.append(doorSys.substr(textEnd, end - textEnd));
    } else {
      out.append(doorSys.substr(at, end - at));
    }
    // A last line without LF stays without one. The next start then lies past the end of the text,
    // which ends the loop.
    if (end < doorSys.size()) out.push_back('\n');
    at = end + 1;
  }
  if (lineNumber < 30) return std::nullopt;
  return out;
}

}  // namespace taviron::bridge
