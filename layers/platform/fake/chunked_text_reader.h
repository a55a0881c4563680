// A BufferedTextReader over bytes in memory, handed to it in chunks of chosen
// sizes and optionally failing part way, so that tests and the fuzz targets
// reach every refill of the buffer with a few bytes. LinesOfText is the plain
// statement of what any TextReader gives for the same bytes.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "layers/platform/buffered_text_reader.h"

namespace taviron::fake {

class ChunkedTextReader : public platform::BufferedTextReader {
 public:
  static constexpr std::size_t kNoFailure = static_cast<std::size_t>(-1);

  // Each read gets at most the next of `chunks` bytes (the list repeats; an
  // empty list gives as much as there is room for); once `failAt` bytes are
  // handed out, reading fails.
  ChunkedTextReader(std::string bytes, std::size_t capacity, std::vector<std::size_t> chunks = {},
                    std::size_t failAt = kNoFailure)
      : BufferedTextReader(capacity),
        bytes_(std::move(bytes)),
        chunks_(std::move(chunks)),
        failAt_(failAt) {}

  std::size_t Reads() const { return reads_; }

 protected:
  long ReadMore(char* into, std::size_t room) override {
    ++reads_;
    std::size_t count = std::min(room, bytes_.size() - position_);
    if (!chunks_.empty())
      count = std::min(count, std::max<std::size_t>(chunks_[next_++ % chunks_.size()], 1));
    if (failAt_ != kNoFailure) {
      if (position_ >= failAt_) return -1;
      count = std::min(count, failAt_ - position_);
    }
    std::memcpy(into, bytes_.data() + position_, count);
    position_ += count;
    return static_cast<long>(count);
  }

 private:
  std::string bytes_;
  std::vector<std::size_t> chunks_;
  std::size_t failAt_;
  std::size_t position_ = 0;
  std::size_t next_ = 0;
  std::size_t reads_ = 0;
};

// The lines of `bytes`: each ends at "\n", a "\r" just before it dropped; a
// last line without "\n" counts, its bytes all kept. With `complete` only
// the lines that have their "\n" (what a reader gives when reading failed
// after these bytes).
inline std::vector<std::string> LinesOfText(std::string_view bytes, bool complete = false) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = bytes.find('\n', start)) != std::string_view::npos;
       start = end + 1) {
    std::string_view line = bytes.substr(start, end - start);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.emplace_back(line);
  }
  if (start < bytes.size() && !complete) lines.emplace_back(bytes.substr(start));
  return lines;
}

}  // namespace taviron::fake
