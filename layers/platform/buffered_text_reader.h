// A TextReader over a buffer that a subclass fills from wherever its bytes
// come from (a host file, a test's chunks). Line ends are found a block of 64
// bytes at a time as a bit mask, so that a log of a million short lines costs
// one scan of its bytes rather than a search call per line, and passing over
// lines counts the bits of each block.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "layers/platform/files.h"

namespace taviron::platform {

class BufferedTextReader : public TextReader {
 public:
  static constexpr std::size_t kDefaultCapacity = 64 * 1024;

  // `capacity` is the most bytes one ReadMore is asked for (at least 1).
  explicit BufferedTextReader(std::size_t capacity = kDefaultCapacity);

  std::optional<std::string> ReadLine() override;
  bool SkipLine() override { return SkipLines(1) == 1; }
  bool ReadLineView(std::string_view& line) override;
  std::size_t ReadLineViews(std::string_view* lines, std::size_t most) override;
  std::uint64_t SkipLines(std::uint64_t most) override;

 protected:
  // Reads up to `room` bytes into `into`: how many it read, 0 at the end of
  // the bytes, -1 on a read error (after which no more lines are handed out).
  virtual long ReadMore(char* into, std::size_t room) = 0;

 private:
  // Where the reader stands in the buffer. The line ends are looked for a
  // block at a time; the bits of those of the current block not yet passed
  // are kept, the first byte of the block the lowest bit.
  struct ScanPoint {
    std::size_t position = 0;  // where the next line starts
    std::size_t block = 0;     // the offset of the current block
    std::uint64_t ends = 0;
  };

  // Refills the buffer from its start; false at the end or on an error.
  bool Fill();
  // The line that runs past the end of the buffer, gathered in carry_.
  bool GatherLine(std::string_view& line);

  std::size_t capacity_;
  // Not filled with zeros first: a small file touches only the pages its
  // bytes land on. The 64 bytes (a block) after the last one read are zeroed at
  // each fill, so that the last block's scan reads only bytes of this buffer
  // that hold no line end.
  std::unique_ptr<char[]> buffer_;
  std::size_t filled_ = 0;
  ScanPoint at_;
  bool failed_ = false;
  std::string carry_;
};

}  // namespace taviron::platform
