// ZMODEM frames written by hand, as sz and rz put them on a line, for tests
// that replay a session to the reader and the tracker: escaped binary
// headers and subpackets as a sender that escapes control characters sends
// them, and hex headers as a receiver answers.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace taviron::bimodem::test {

// Every control character behind ZDLE, as sz -e sends them.
std::string Escaped(std::string_view bytes);
// A binary header with CRC-32 (`crc32`) or CRC-16, escaped.
std::string BinHeader(int type, std::uint32_t position, bool crc32 = true);
// A hex header; XON follows it except after ZFIN and ZACK, as rz sends them.
std::string HexHeader(int type, std::uint32_t position = 0);
// A data subpacket ending with `end` ('h', 'i', 'j' or 'k'), CRC-32.
std::string Subpacket(std::string_view data, char end);
// The sender's offer of `name` with `size` bytes.
std::string Offer(const std::string& name, std::uint64_t size);
// File bytes from..to (every byte value among them) in subpackets of 1024.
std::string Data(std::uint32_t from, std::uint32_t to);
std::string Eof(std::uint32_t position);
// The sender's start: its request, then the escape wish (ZSINIT).
std::string SenderStart();

}  // namespace taviron::bimodem::test
