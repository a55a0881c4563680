// Counting and tallying the transfer program's log lines.
#include "door/transfer/transfer_log.h"

#include <bit>
#include <cstring>
#include <iterator>
#include <limits>

#if defined(__SSE2__) && defined(__x86_64__)
#define TAVIRON_LOG_SSE2 1
#include <emmintrin.h>
#endif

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
// its times as "hh:mm:ss". Fields of exactly that form are read below many
// characters at a time, with SSE2 on x86-64 and eight to a 64-bit word
// elsewhere (a busy node's log has a million lines, and reading them digit by
// digit was most of the time of the tally); any other field goes through
// Field, which reads what the general rules say.
//
// What the word-wide form needs; x86-64 builds use the SSE2 form instead.

constexpr std::uint64_t EveryByte(std::uint8_t byte) {
  return 0x0101010101010101ULL * byte;
}

// Eight characters from `at`, the first in the lowest byte.
[[maybe_unused]] std::uint64_t LoadEight(const char* at) {
  std::uint64_t bytes = 0;
  std::memcpy(&bytes, at, sizeof bytes);
  return bytes;
}

// 0xFF in every byte that is a space, 0 elsewhere.
[[maybe_unused]] std::uint64_t SpaceBytes(std::uint64_t bytes) {
  const std::uint64_t zeroWhereSpace = bytes ^ EveryByte(' ');
  const std::uint64_t low7 = EveryByte(0x7F);
  const std::uint64_t highBitWhereZero =
      ~(((zeroWhereSpace & low7) + low7) | zeroWhereSpace | low7);
  return (highBitWhereZero >> 7) * 0xFF;
}

// True when every byte of `bytes` picked by `mask` is an ASCII digit.
[[maybe_unused]] bool DigitsWhere(std::uint64_t bytes, std::uint64_t mask) {
  const std::uint64_t high = EveryByte(0xF0) & mask;
  return (bytes & high) == (EveryByte('0') & mask) &&
         ((bytes + EveryByte(6)) & high) == (EveryByte('0') & mask);
}

// The value of eight ASCII digits, the first the most significant.
[[maybe_unused]] std::uint64_t EightDigitsValue(std::uint64_t bytes) {
  bytes = (bytes & EveryByte(0x0F)) * 2561 >> 8;
  bytes = (bytes & 0x00FF00FF00FF00FFULL) * 6553601 >> 16;
  return (bytes & 0x0000FFFF0000FFFFULL) * 42949672960001 >> 32;
}

// The fields of a line through the general reader: any form it accepts.
// Out of line and returned one at a time, so that the common path keeps its
// values in registers.
[[gnu::noinline]] float GeneralSeconds(std::string_view line) {
  return static_cast<float>(Field(line, layout::kHoursColumn, layout::kHoursColumn + 1) * 3600.0 +
                            Field(line, layout::kMinutesColumn, layout::kMinutesColumn + 1) * 60.0 +
                            Field(line, layout::kSecondsColumn, layout::kSecondsColumn + 1));
}
[[gnu::noinline]] float GeneralBytes(std::string_view line) {
  return static_cast<float>(Field(line, layout::kBytesFirstColumn, layout::kBytesLastColumn));
}

// The seconds of "hh:mm:ss" in eight bytes, the first the lowest, whose
// digit places hold digits (the separators may be anything).
[[maybe_unused]] std::uint64_t TimeValue(std::uint64_t time) {
  const std::uint64_t digits = time & 0x0F0F000F0F000F0FULL;
  // Each pair's first byte becomes ten times its digit plus the next one.
  const std::uint64_t pairs = digits * 10 + (digits >> 8);
  return (pairs & 0xFF) * 3600 + ((pairs >> 24) & 0xFF) * 60 + ((pairs >> 48) & 0xFF);
}

// Both fields when they are in the transfer program's own form: the byte
// count's nine columns spaces then digits to the end of the field, the time's
// eight "hh:mm:ss" (any separators), two digits each. Whole seconds below
// 360,000 and byte counts below 10^9 are exact as doubles, so the floats are
// those of the general reader. False for any other form.
[[gnu::always_inline]] inline bool PlainFields(std::string_view line, float& bytes,
                                               float& seconds) {
  static_assert(layout::kBytesLastColumn - layout::kBytesFirstColumn + 1 == 9);
  static_assert(layout::kTimeLastColumn - layout::kHoursColumn + 1 == 8);
  static_assert(layout::kTimeLastColumn > layout::kBytesLastColumn);
  if (std::endian::native != std::endian::little || line.size() < layout::kTimeLastColumn) {
    return false;
  }
#if defined(TAVIRON_LOG_SSE2)
  // Sixteen columns from the byte count's first and sixteen ending at the
  // time's last: a bit for each column that holds a digit or a space.
  const char* at = line.data();
  const __m128i countColumns =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + layout::kBytesFirstColumn - 1));
  const __m128i timeColumns =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + layout::kTimeLastColumn - 16));
  const __m128i countValues = _mm_sub_epi8(countColumns, _mm_set1_epi8('0'));
  const __m128i timeValues = _mm_sub_epi8(timeColumns, _mm_set1_epi8('0'));
  const __m128i nine = _mm_set1_epi8(9);
  const __m128i countSpaces = _mm_cmpeq_epi8(countColumns, _mm_set1_epi8(' '));
  const auto countDigitBits = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(countValues, nine), countValues)));
  const auto timeDigitBits = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(timeValues, nine), timeValues)));
  const unsigned spaceBits = static_cast<unsigned>(_mm_movemask_epi8(countSpaces)) & 0x1FF;
  // The count: spaces (from its first column on) then digits; the time: a
  // digit in each place of "hh:mm:ss".
  if (((countDigitBits | spaceBits) & 0x1FF) != 0x1FF || (spaceBits & (spaceBits + 1)) != 0 ||
      (timeDigitBits & 0xDB00) != 0xDB00) {
    return false;
  }
  // The count's nine digits, its leading spaces as zeros, moved to the top
  // of sixteen places (the seven below them zeros) and then summed in pairs
  // of places, pairs of pairs and so on with multiply-adds of 16-bit places.
  const __m128i zero = _mm_setzero_si128();
  const __m128i tens = _mm_set1_epi32(0x0001000A);  // 10, 1 in each pair of places
  const __m128i count = _mm_slli_si128(_mm_andnot_si128(countSpaces, countValues), 7);
  const __m128i pairs = _mm_packs_epi32(_mm_madd_epi16(_mm_unpacklo_epi8(count, zero), tens),
                                        _mm_madd_epi16(_mm_unpackhi_epi8(count, zero), tens));
  const __m128i fours = _mm_madd_epi16(pairs, _mm_set1_epi32(0x00010064));  // 100, 1
  const __m128i eights =
      _mm_madd_epi16(_mm_packs_epi32(fours, fours), _mm_set1_epi32(0x00012710));  // 10000, 1
  const auto halves = static_cast<std::uint64_t>(_mm_cvtsi128_si64(eights));
  bytes = static_cast<float>((halves & 0xFFFFFFFF) * 100000000 + (halves >> 32));
  // The time: hours, minutes and seconds in pairs of 16-bit places (the
  // separators weighed by 0), then weighed by 3600, 60 and 1.
  const __m128i timeUnits =
      _mm_madd_epi16(_mm_unpackhi_epi8(timeValues, zero), _mm_set_epi16(1, 10, 0, 1, 10, 0, 1, 10));
  const __m128i weighed = _mm_madd_epi16(_mm_packs_epi32(timeUnits, timeUnits),
                                         _mm_set_epi16(0, 0, 0, 0, 1, 60, 60, 3600));
  seconds = _mm_cvtss_f32(_mm_cvtepi32_ps(_mm_add_epi32(weighed, _mm_srli_si128(weighed, 4))));
#else
  const auto first = static_cast<std::uint8_t>(line[layout::kBytesFirstColumn - 1]);
  std::uint64_t rest = LoadEight(line.data() + layout::kBytesFirstColumn);
  const std::uint64_t time = LoadEight(line.data() + layout::kHoursColumn - 1);
  const std::uint64_t spaces = SpaceBytes(rest);
  const bool firstSpace = first == ' ';
  const auto firstDigit = static_cast<std::uint8_t>(first - '0');
  // Leading spaces only (none after a digit, none after a leading digit),
  // then read as '0'.
  const bool plainSpaces = (spaces & (spaces + 1)) == 0 && (firstSpace || spaces == 0);
  rest |= spaces & EveryByte(0x10);
  if (!(plainSpaces & (firstSpace | (firstDigit <= 9)) & DigitsWhere(rest, ~0ULL) &
        DigitsWhere(time, 0xFFFF00FFFF00FFFFULL))) {
    return false;
  }
  const std::uint64_t leading = firstSpace ? 0 : firstDigit;
  bytes = static_cast<float>(leading * 100000000 + EightDigitsValue(rest));
  seconds = static_cast<float>(TimeValue(time));
#endif
  return true;
}

// The sums a tally adds to, as references: the tally of a batch points them
// at locals, which the compiler keeps in registers as plain scalars (a sum
// kept in memory costs a store and a load on every line in the chain of
// additions into it).
struct RunningSums {
  long long& rCount;
  long long& sCount;
  float& rBytes;
  float& sBytes;
  float& rSeconds;
  float& sSeconds;
};

// TallyLogLine's work, inlined into the tally of a batch of lines.
[[gnu::always_inline]] inline void AddLogLine(const RunningSums& sums, std::string_view line) {
  if (line.size() < layout::kDirectionColumn || !line.starts_with(layout::kLinePrefix)) return;
  const char direction = line[layout::kDirectionColumn - 1];
  if (direction != layout::kReceived && direction != layout::kSent &&
      direction != layout::kReceivedPart && direction != layout::kSentPart) {
    return;
  }
  float bytes = 0;
  float seconds = 0;
  if (!PlainFields(line, bytes, seconds)) {
    bytes = GeneralBytes(line);
    seconds = GeneralSeconds(line);
  }
  switch (direction) {
    case layout::kReceived:
      ++sums.rCount;
      sums.rBytes += bytes;
      sums.rSeconds += seconds;
      break;
    case layout::kSent:
      ++sums.sCount;
      sums.sBytes += bytes;
      sums.sSeconds += seconds;
      break;
    case layout::kReceivedPart:
      sums.rSeconds += seconds;
      break;
    default:
      sums.sSeconds += seconds;
      break;
  }
}

}  // namespace

void TallyLogLine(TransferTally& tally, std::string_view line) {
  AddLogLine(
      {tally.rCount, tally.sCount, tally.rBytes, tally.sBytes, tally.rSeconds, tally.sSeconds},
      line);
}

std::uint64_t CountLogLines(platform::TextReader& log) {
  return log.SkipLines(std::numeric_limits<std::uint64_t>::max());
}

TransferTally TallyRunLines(platform::TextReader& log, std::uint64_t oldLines) {
  TransferTally tally;
  if (log.SkipLines(oldLines) < oldLines) return tally;
  // Lines in batches: one call on the reader for many lines.
  std::string_view lines[256];
  for (std::size_t count; (count = log.ReadLineViews(lines, std::size(lines))) > 0;) {
    long long rCount = tally.rCount;
    long long sCount = tally.sCount;
    float rBytes = tally.rBytes;
    float sBytes = tally.sBytes;
    float rSeconds = tally.rSeconds;
    float sSeconds = tally.sSeconds;
    const RunningSums sums{rCount, sCount, rBytes, sBytes, rSeconds, sSeconds};
    for (std::size_t i = 0; i < count; ++i) AddLogLine(sums, lines[i]);
    tally.rCount = rCount;
    tally.sCount = sCount;
    tally.rBytes = rBytes;
    tally.sBytes = sBytes;
    tally.rSeconds = rSeconds;
    tally.sSeconds = sSeconds;
  }
  return tally;
}

}  // namespace taviron::transfer
