// Little-endian 16-bit words in the BBS's binary files: read and written a
// byte at a time, so the host's own byte order never matters. `Bytes` is
// anything indexed by a byte offset that holds one byte per element: a
// vector of std::uint8_t, a std::string, a std::string_view, a pointer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace taviron::bbs_files {

template <typename Bytes>
constexpr std::uint8_t ByteAt(const Bytes& bytes, std::size_t offset) {
  return static_cast<std::uint8_t>(bytes[offset]);
}

// The word whose low byte is at `offset` and high byte at `offset + 1`.
template <typename Bytes>
constexpr std::uint16_t WordAt(const Bytes& bytes, std::size_t offset) {
  return static_cast<std::uint16_t>(ByteAt(bytes, offset) | (ByteAt(bytes, offset + 1) << 8));
}

template <typename Bytes>
constexpr void PutWord(Bytes& bytes, std::size_t offset, std::uint16_t value) {
  using Byte = std::remove_reference_t<decltype(bytes[offset])>;
  bytes[offset] = static_cast<Byte>(value & 0xFF);
  bytes[offset + 1] = static_cast<Byte>(value >> 8);
}

}  // namespace taviron::bbs_files
