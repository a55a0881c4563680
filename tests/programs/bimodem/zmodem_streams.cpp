// The hand-written ZMODEM frames of the replay tests.
#include "tests/programs/bimodem/zmodem_streams.h"

#include <algorithm>
#include <cstdio>

#include "programs/bimodem/zmodem_frames.h"

namespace taviron::bimodem::test {

namespace {

// Builds frames as plain byte strings, with no state kept between calls. A binary header or
// subpacket takes its checksum over the raw bytes and is escaped afterwards, so a reader must undo
// the escapes before it checks. Offer, Data, Eof and SenderStart join these pieces into the
// sender's side of a session.
constexpr char kDle = 0x18;

// Works low bit first from all ones and complements the result; "123456789" gives 0xCBF43926.
std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

// Works high bit first from zero with no final complement; "123456789" gives 0x31C3.
std::uint16_t Crc16(std::string_view bytes) {
  std::uint16_t crc = 0;
  for (char c : bytes) {
    crc ^= static_cast<std::uint16_t>(static_cast<unsigned char>(c) << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

std::string LowFirst(std::uint32_t value) {
  std::string bytes;
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
  return bytes;
}

}  // namespace

std::string Escaped(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x7F) {
      out += {kDle, 'l'};
    } else if (byte == 0xFF) {
      out += {kDle, 'm'};
    } else if ((byte & 0x60) == 0 || byte == kDle) {
      // The mask test takes in 0x00 to 0x1F and 0x80 to 0x9F; XON, 0x11, goes out as ZDLE and
      // 0x51.
      out += {kDle, static_cast<char>(byte ^ 0x40)};
    } else {
      out += c;
    }
  }
  return out;
}

std::string BinHeader(int type, std::uint32_t position, bool crc32) {
  const std::string header = static_cast<char>(type) + LowFirst(position);
  if (crc32) return std::string("*") + kDle + "C" + Escaped(header + LowFirst(Crc32(header)));
  const std::uint16_t crc = Crc16(header);
  // The CRC-16 goes high byte first, unlike the position and the CRC-32.
  return std::string("*") + kDle + "A" +
         Escaped(header + static_cast<char>(crc >> 8) + static_cast<char>(crc & 0xFF));
}

std::string HexHeader(int type, std::uint32_t position) {
  const std::string header = static_cast<char>(type) + LowFirst(position);
  const std::uint16_t crc = Crc16(header);
  std::string text;
  char digits[3];
  for (char c : header + static_cast<char>(crc >> 8) + static_cast<char>(crc & 0xFF)) {
    std::snprintf(digits, sizeof digits, "%02x", static_cast<unsigned char>(c));
    text += digits;
  }
  const bool xon = type != kZfin && type != kZack;
  return std::string("**") + kDle + "B" + text + "\r\x8a" + (xon ? "\x11" : "");
}

std::string Subpacket(std::string_view data, char end) {
  // The CRC covers the end character too, but not the ZDLE sent before it.
  const std::string covered = std::string(data) + end;
  return Escaped(data) + kDle + end + Escaped(LowFirst(Crc32(covered)));
}

std::string Offer(const std::string& name, std::uint64_t size) {
  const std::string info =
      name + '\0' + std::to_string(size) + " 0 100644 0 1 " + std::to_string(size) + '\0';
  return BinHeader(kZfile, 0) + Subpacket(info, 'k');
}

std::string Data(std::uint32_t from, std::uint32_t to) {
  std::string frames = BinHeader(kZdata, from);
  // Data(0, 1500) gives 1024 bytes ended by 'i' and 476 ended by 'h'; an empty range leaves the
  // header alone.
  for (std::uint32_t at = from; at < to; at += 1024) {
    std::string chunk;
    for (std::uint32_t i = at; i < std::min(to, at + 1024); ++i) {
      // 7 is odd, so 256 bytes in a row hold each value once, and a byte depends on its file
      // position alone.
      chunk += static_cast<char>(i * 7 & 0xFF);
    }
    frames += Subpacket(chunk, at + 1024 >= to ? 'h' : 'i');
  }
  return frames;
}

std::string Eof(std::uint32_t position) {
  return BinHeader(kZeof, position);
}

std::string SenderStart() {
  return HexHeader(kZrqinit) + BinHeader(kZsinit, 0x40000000) +
         Subpacket(std::string(1, '\0'), 'k');
}

}  // namespace taviron::bimodem::test
