// Fuzzes what the relay reads of a caller's keys: the key transform (DEL,
// Enter's second byte, UTF-8 to code page 437) and the cursor-position
// answer taken out of the keys. The input's first byte picks the character
// set; the rest is chunks, each a control byte (its low six bits the
// chunk's length) and the chunk. No key grows, no DEL reaches the door, a
// code page 437 terminal's keys without DEL or CR pass as they are, and the
// answer reader loses no byte that was not its answer.
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "layers/telnet/cursor_report.h"
#include "layers/telnet/terminal_bytes.h"

using taviron::telnet::Charset;
using taviron::telnet::CursorReportReader;
using taviron::telnet::KeyBytes;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const Charset charset = (data[0] & 1) != 0 ? Charset::Utf8 : Charset::Cp437;
  KeyBytes keys;
  keys.SetCharset(charset);
  CursorReportReader reader;
  std::string fed;
  std::string toDoor;
  std::string readerKeys;
  bool answered = false;
  std::size_t fedWhenAnswered = 0;
  std::size_t at = 1;
  while (at < size) {
    const std::uint8_t control = data[at++];
    const std::size_t length = std::min<std::size_t>(control & 0x3F, size - at);
    const std::string_view chunk(reinterpret_cast<const char*>(data + at), length);
    at += length;
    fed.append(chunk);
    keys.Convert(chunk, toDoor);
    FUZZ_REQUIRE(toDoor.size() <= fed.size());
    FUZZ_REQUIRE(toDoor.find('\x7f') == std::string::npos);
    const bool before = answered;
    answered = reader.Read(chunk, readerKeys) || answered;
    if (answered && !before) fedWhenAnswered = fed.size();
    FUZZ_REQUIRE(readerKeys.size() <= fed.size());
  }
  if (charset == Charset::Cp437 && fed.find_first_of("\x7f\r") == std::string::npos) {
    FUZZ_REQUIRE(toDoor == fed);
  }
  reader.GiveUp(readerKeys);
  if (!answered) {
    FUZZ_REQUIRE(readerKeys == fed);
    FUZZ_REQUIRE(!reader.Column());
  } else {
    // The answer is the only bytes missing, and it came in the chunk that
    // ended it: everything after that chunk is keys, as it came.
    FUZZ_REQUIRE(reader.Column().has_value());
    FUZZ_REQUIRE(readerKeys.size() < fed.size());
    FUZZ_REQUIRE(fed.size() - readerKeys.size() <= 17);
    const std::string tail = fed.substr(fedWhenAnswered);
    FUZZ_REQUIRE(readerKeys.size() >= tail.size());
    FUZZ_REQUIRE(readerKeys.compare(readerKeys.size() - tail.size(), tail.size(), tail) == 0);
  }
  return 0;
}
