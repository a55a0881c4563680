// Fuzzes the transfer program's pass of the caller's replies: any bytes, cut
// anywhere, the program speaking between some cuts. The first input byte
// picks the cuts and where the program speaks. What goes on is what came,
// less whole headers at most: never a byte that did not come, never out of
// order, and all of it when no header lead came at all.
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "programs/bimodem/repeated_replies.h"

using namespace taviron::bimodem;

namespace {

bool IsSubsequence(std::string_view part, std::string_view whole) {
  std::size_t at = 0;
  for (char c : part) {
    at = whole.find(c, at);
    if (at == std::string_view::npos) return false;
    ++at;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 48;
  const bool speaks = data[0] & 0x80;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  RepeatedReplies replies;
  std::string passed;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::string_view cut = bytes.substr(at, piece);
    const std::string out = replies.Pass(cut);
    FUZZ_REQUIRE(out.size() <= cut.size());
    FUZZ_REQUIRE(IsSubsequence(out, cut));
    passed += out;
    if (speaks && (at / piece) % 2 == 1) replies.ProgramSpoke();
  }
  if (bytes.find("**\x18"
                 "B") == std::string_view::npos) {
    FUZZ_REQUIRE(passed == bytes);
  }
  return 0;
}
