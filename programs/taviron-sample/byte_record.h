// Fixed-size binary records as the BBS writes them: bytes, 16-bit values low
// byte first, and texts held as a length byte followed by a fixed field.
#pragma once

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>

#include "layers/file_layouts/little_endian.h"

namespace taviron::sample {

class ByteRecord {
 public:
  // A record of `size` bytes, all zero until a field is written.
  explicit ByteRecord(std::size_t size) : bytes_(size, '\0') {}

  ByteRecord& Byte(std::size_t offset, std::uint8_t value) {
    Check(offset, 1);
    bytes_[offset] = static_cast<char>(value);
    return *this;
  }

  ByteRecord& Word(std::size_t offset, std::uint16_t value) {
    Check(offset, 2);
    bbs_files::PutWord(bytes_, offset, value);
    return *this;
  }

  // The length of `text` at `offset`, the text in the `width` bytes after it.
  ByteRecord& Counted(std::size_t offset, std::size_t width, std::string_view text) {
    if (text.size() > width || text.size() > 255)
      throw std::length_error("text too long for field");
    Check(offset, 1 + width);
    bytes_[offset] = static_cast<char>(text.size());
    bytes_.replace(offset + 1, text.size(), text);
    return *this;
  }

  const std::string& Bytes() const { return bytes_; }

 private:
  void Check(std::size_t offset, std::size_t count) const {
    if (offset + count > bytes_.size()) throw std::out_of_range("field beyond the record");
  }

  std::string bytes_;
};

}  // namespace taviron::sample
