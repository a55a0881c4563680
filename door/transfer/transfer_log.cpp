// Counting and tallying the transfer program's log lines.
#include "door/transfer/transfer_log.h"

#include <bit>
#include <cstring>

#include "door/transfer/transfer_rules.h"
#include "layers/file_layouts/transfer_log_line.h"

namespace taviron::transfer {
namespace {

namespace layout = bbs_files::transfer_log;

// The numeric value of the columns first..last (counted from 1), 0 for a
// field that lies beyond the end of the line.
double Field(std::string_view line, std::size_t first, std::size_t last) {
  if (line.size() < first) return 0.0;
  return NumericValue(line.substr(first - 1, last - first + 1));
}

// The transfer program writes its numbers right-aligned in whole digits and
// its times as "hh:mm:ss". Fields of exactly that form are read below eight
// characters at a time (a busy node's log has a million lines, and reading
// them digit by digit was most of the time of the tally); any other field
// goes through Field, which reads what the general rules say.

constexpr std::uint64_t EveryByte(std::uint8_t byte) {
  return 0x0101010101010101ULL * byte;
}

// Eight characters from `at`, the first in the lowest byte.
std::uint64_t LoadEight(const char* at) {
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

// 0xFF in every byte that is a space, 0 elsewhere.
std::uint64_t SpaceBytes(std::uint64_t bytes) {
  const std::uint64_t zeroWhereSpace = bytes ^ EveryByte(' ');
  const std::uint64_t low7 = EveryByte(0x7F);
  const std::uint64_t highBitWhereZero =
      ~(((zeroWhereSpace & low7) + low7) | zeroWhereSpace | low7);
  return (highBitWhereZero >> 7) * 0xFF;
}

// True when every byte of `bytes` picked by `mask` is an ASCII digit.
bool DigitsWhere(std::uint64_t bytes, std::uint64_t mask) {
  const std::uint64_t high = EveryByte(0xF0) & mask;
  return (bytes & high) == (EveryByte('0') & mask) &&
         ((bytes + EveryByte(6)) & high) == (EveryByte('0') & mask);
}

// The value of eight ASCII digits, the first the most significant.
std::uint64_t EightDigitsValue(std::uint64_t bytes) {
  bytes = (bytes & EveryByte(0x0F)) * 2561 >> 8;
  bytes = (bytes & 0x00FF00FF00FF00FFULL) * 6553601 >> 16;
  return (bytes & 0x0000FFFF0000FFFFULL) * 42949672960001 >> 32;
}

// The byte count's nine columns: spaces, then digits to the end of the field.
bool PlainByteCount(std::string_view line, std::uint64_t& value) {
  static_assert(layout::kBytesLastColumn - layout::kBytesFirstColumn + 1 == 9);
  if (line.size() < layout::kBytesLastColumn) return false;
  const char first = line[layout::kBytesFirstColumn - 1];
  std::uint64_t rest = LoadEight(line.data() + layout::kBytesFirstColumn);
  const std::uint64_t spaces = SpaceBytes(rest);
  if (first == ' ') {
    if ((spaces & (spaces + 1)) != 0) return false;  // a space after a digit
    rest |= spaces & EveryByte(0x10);                // leading spaces read as '0'
  } else if (first < '0' || first > '9') {
    return false;
  }
  if (!DigitsWhere(rest, ~0ULL)) return false;
  const std::uint64_t leading = first == ' ' ? 0 : static_cast<std::uint64_t>(first - '0');
  value = leading * 100000000 + EightDigitsValue(rest);
  return true;
}

// The time's eight columns as "hh:mm:ss" (any separators), two digits each.
bool PlainDuration(std::string_view line, long& seconds) {
  static_assert(layout::kTimeLastColumn - layout::kHoursColumn + 1 == 8);
  if (line.size() < layout::kTimeLastColumn) return false;
  const std::uint64_t time = LoadEight(line.data() + layout::kHoursColumn - 1);
  if (!DigitsWhere(time, 0xFFFF00FFFF00FFFFULL)) return false;
  const auto digit = [time](int index) { return static_cast<long>((time >> (8 * index)) & 0x0F); };
  seconds = (digit(0) * 10 + digit(1)) * 3600 + (digit(3) * 10 + digit(4)) * 60 + digit(6) * 10 +
            digit(7);
  return true;
}

}  // namespace

void TallyLogLine(TransferTally& tally, std::string_view line) {
  if (line.size() < layout::kDirectionColumn || !line.starts_with(layout::kLinePrefix)) return;
  const char direction = line[layout::kDirectionColumn - 1];
  if (direction != layout::kReceived && direction != layout::kSent &&
      direction != layout::kReceivedPart && direction != layout::kSentPart) {
    return;
  }

  constexpr bool kLittleEndian = std::endian::native == std::endian::little;
  // Whole seconds below 360,000 and byte counts below 10^9 are exact as
  // doubles, so the shortcuts give the same floats as the general sums.
  long plainSeconds = 0;
  const float seconds =
      kLittleEndian && PlainDuration(line, plainSeconds)
          ? static_cast<float>(plainSeconds)
          : static_cast<float>(
                Field(line, layout::kHoursColumn, layout::kHoursColumn + 1) * 3600.0 +
                Field(line, layout::kMinutesColumn, layout::kMinutesColumn + 1) * 60.0 +
                Field(line, layout::kSecondsColumn, layout::kSecondsColumn + 1));
  std::uint64_t plainBytes = 0;
  const float bytes =
      kLittleEndian && PlainByteCount(line, plainBytes)
          ? static_cast<float>(plainBytes)
          : static_cast<float>(Field(line, layout::kBytesFirstColumn, layout::kBytesLastColumn));
  switch (direction) {
    case layout::kReceived:
      ++tally.rCount;
      tally.rBytes += bytes;
      tally.rSeconds += seconds;
      break;
    case layout::kSent:
      ++tally.sCount;
      tally.sBytes += bytes;
      tally.sSeconds += seconds;
      break;
    case layout::kReceivedPart:
      tally.rSeconds += seconds;
      break;
    default:
      tally.sSeconds += seconds;
      break;
  }
}

std::uint64_t CountLogLines(platform::TextReader& log) {
  std::uint64_t lines = 0;
  while (log.SkipLine()) ++lines;
  return lines;
}

TransferTally TallyRunLines(platform::TextReader& log, std::uint64_t oldLines) {
  TransferTally tally;
  for (std::uint64_t passed = 0; passed < oldLines; ++passed) {
    if (!log.SkipLine()) return tally;
  }
  std::string_view line;
  while (log.ReadLineView(line)) TallyLogLine(tally, line);
  return tally;
}

}  // namespace taviron::transfer
