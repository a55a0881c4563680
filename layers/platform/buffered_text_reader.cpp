// Lines out of a buffer refilled by a subclass, their ends found as bit
// masks of 64-byte blocks. The hot loops work on a copy of the scan point in
// locals: the line views they store could otherwise alias the members and
// force them back to memory after every line.
#include "layers/platform/buffered_text_reader.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace taviron::platform {
namespace {

constexpr std::size_t kBlock = 64;
constexpr std::size_t kNoEnd = static_cast<std::size_t>(-1);

// A bit for every '\n' among the 64 bytes from `at`, the first the lowest.
std::uint64_t LineEndsOfBlock(const char* at) {
#if defined(__SSE2__)
  const __m128i lineEnd = _mm_set1_epi8('\n');
  const auto part = [at, lineEnd](int index) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * index));
    return static_cast<std::uint64_t>(
        static_cast<std::uint32_t>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, lineEnd))));
  };
  return part(0) | part(1) << 16 | part(2) << 32 | part(3) << 48;
#else
  std::uint64_t ends = 0;
  for (std::size_t i = 0; i < kBlock; ++i) ends |= static_cast<std::uint64_t>(at[i] == '\n') << i;
  return ends;
#endif
}

// The set bits of `bits`, without the library call the compiler makes for a
// population count on processors that may lack the instruction.
int BitCount(std::uint64_t bits) {
  bits -= (bits >> 1) & 0x5555555555555555ULL;
  bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
  bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
  return static_cast<int>((bits * 0x0101010101010101ULL) >> 56);
}

// The '\n' bytes among the whole blocks from `at` up to `end` rounded up to
// a block, which the buffer's zeroed tail makes safe to read.
std::uint64_t LineEndsUpTo(const char* at, const char* end) {
  std::uint64_t count = 0;
#if defined(__SSE2__)
  const __m128i lineEnd = _mm_set1_epi8('\n');
  while (at < end) {
    // Each byte of `sums` counts the ends at its place, at most 4 per block,
    // so up to 63 blocks fit before they are added up.
    __m128i sums = _mm_setzero_si128();
    for (int blocks = 0; blocks < 63 && at < end; ++blocks, at += kBlock) {
      for (int part = 0; part < 4; ++part) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 16 * part));
        sums = _mm_sub_epi8(sums, _mm_cmpeq_epi8(bytes, lineEnd));
      }
    }
    const __m128i halves = _mm_sad_epu8(sums, _mm_setzero_si128());
    count += static_cast<std::uint64_t>(_mm_cvtsi128_si32(halves)) +
             static_cast<std::uint64_t>(_mm_cvtsi128_si32(_mm_srli_si128(halves, 8)));
  }
#else
  for (; at < end; at += kBlock) count += static_cast<std::uint64_t>(BitCount(LineEndsOfBlock(at)));
#endif
  return count;
}

// The offset of the next line end not yet passed among the buffer's first
// `filled` bytes, taken out of the block's bits; kNoEnd when there is none.
[[gnu::always_inline]] inline std::size_t NextLineEnd(const char* buffer, std::size_t filled,
                                                      std::size_t& block, std::uint64_t& ends) {
  while (ends == 0) {
    if (block + kBlock >= filled) return kNoEnd;
    block += kBlock;
    ends = LineEndsOfBlock(buffer + block);
  }
  const std::size_t end = block + static_cast<std::size_t>(__builtin_ctzll(ends));
  ends &= ends - 1;
  return end;
}

}  // namespace

BufferedTextReader::BufferedTextReader(std::size_t capacity)
    : capacity_(std::max<std::size_t>(capacity, 1)),
      buffer_(std::make_unique_for_overwrite<char[]>(capacity_ + kBlock)) {}

bool BufferedTextReader::Fill() {
  at_ = ScanPoint{};
  filled_ = 0;
  if (failed_) return false;
  const long count = ReadMore(buffer_.get(), capacity_);
  if (count < 0) failed_ = true;
  if (count <= 0) return false;
  filled_ = std::min(static_cast<std::size_t>(count), capacity_);
  std::memset(buffer_.get() + filled_, 0, kBlock);
  at_.ends = LineEndsOfBlock(buffer_.get());
  return true;
}

bool BufferedTextReader::ReadLineView(std::string_view& line) {
  return ReadLineViews(&line, 1) == 1;
}

std::size_t BufferedTextReader::ReadLineViews(std::string_view* lines, std::size_t most) {
  // The lines that end inside the buffer are handed out where they lie; one
  // that runs past it comes alone.
  const char* buffer = buffer_.get();
  const std::size_t filled = filled_;
  std::size_t position = at_.position;
  std::size_t block = at_.block;
  std::uint64_t ends = at_.ends;
  std::size_t count = 0;
  while (count < most) {
    const std::size_t end = NextLineEnd(buffer, filled, block, ends);
    if (end == kNoEnd) break;
    std::size_t length = end - position;
    if (length > 0 && buffer[end - 1] == '\r') --length;
    lines[count++] = std::string_view(buffer + position, length);
    position = end + 1;
  }
  at_ = ScanPoint{position, block, ends};
  if (count == 0 && most > 0 && GatherLine(lines[0])) count = 1;
  return count;
}

bool BufferedTextReader::GatherLine(std::string_view& line) {
  // A last line without an end counts when it was read without error.
  carry_.clear();
  bool any = false;
  for (;;) {
    if (at_.position < filled_) {
      carry_.append(buffer_.get() + at_.position, filled_ - at_.position);
      any = true;
    }
    if (!Fill()) {
      if (failed_ || !any) return false;
      line = carry_;
      return true;
    }
    const std::size_t end = NextLineEnd(buffer_.get(), filled_, at_.block, at_.ends);
    if (end != kNoEnd) {
      carry_.append(buffer_.get(), end);
      at_.position = end + 1;
      if (!carry_.empty() && carry_.back() == '\r') carry_.pop_back();
      line = carry_;
      return true;
    }
  }
}

std::optional<std::string> BufferedTextReader::ReadLine() {
  std::string_view line;
  if (!ReadLineView(line)) return std::nullopt;
  return std::string(line);
}

std::uint64_t BufferedTextReader::SkipLines(std::uint64_t most) {
  std::uint64_t skipped = 0;
  bool started = false;  // a line began before the buffer's last refill
  while (skipped < most) {
    const char* buffer = buffer_.get();
    // The rest of the buffer after the current block in one count, when
    // more lines are wanted than it ends: the bytes after its last line end
    // then belong to a line passed over as well.
    const std::size_t next = at_.block + kBlock;
    const std::uint64_t bulk = next < filled_ ? LineEndsUpTo(buffer + next, buffer + filled_) : 0;
    const auto here = static_cast<std::uint64_t>(BitCount(at_.ends));
    if (here + bulk < most - skipped) {
      skipped += here + bulk;
      if (here + bulk > 0) {
        started = buffer[filled_ - 1] != '\n';
      } else if (at_.position < filled_) {
        started = true;
      }
      if (!Fill()) break;
      continue;
    }
    // No more lines wanted than the buffer ends: one line end at a time.
    while (skipped < most) {
      at_.position = NextLineEnd(buffer, filled_, at_.block, at_.ends) + 1;
      ++skipped;
    }
    return skipped;
  }
  if (skipped < most && started && !failed_) ++skipped;
  return skipped;
}

}  // namespace taviron::platform
