// Fuzzes the transfer program's passive ZMODEM reader and the file tracker
// it feeds: any bytes, cut anywhere, from either side. The first input byte
// picks where the rest is cut and which side sends each piece.
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "programs/bimodem/batch_tracker.h"
#include "programs/bimodem/zmodem_frames.h"

using namespace taviron::bimodem;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::size_t piece = 1 + data[0] % 64;
  const bool alternate = data[0] & 0x80;
  const std::string_view bytes(reinterpret_cast<const char*>(data + 1), size - 1);
  ZmodemFrames sender;
  ZmodemFrames receiver;
  ZmodemFrames whole;
  BatchTracker tracker;
  std::uint64_t offers = 0;
  std::uint64_t wholeOffers = 0;
  const Clock::time_point now = Clock::now();
  bool fromSender = true;
  for (std::size_t at = 0; at < bytes.size(); at += piece) {
    const std::string_view cut = bytes.substr(at, piece);
    if (alternate) fromSender = !fromSender;
    const std::vector<ZmodemEvent> events = (fromSender ? sender : receiver).Feed(cut);
    for (const ZmodemEvent& event : events) {
      FUZZ_REQUIRE(event.name.size() <= 2048);
      offers += event.kind == ZmodemEvent::Kind::FileOffer ? 1 : 0;
    }
    fromSender ? tracker.FromSender(events, now) : tracker.FromReceiver(events, now);
    if (tracker.AwaitsDrain()) tracker.LineDrained(now);
  }
  FUZZ_REQUIRE(tracker.Files().size() <= offers);
  // Read in one piece, a stream gives the same offers as read in cuts.
  if (!alternate) {
    for (const ZmodemEvent& event : whole.Feed(bytes)) {
      wholeOffers += event.kind == ZmodemEvent::Kind::FileOffer ? 1 : 0;
    }
    FUZZ_REQUIRE(wholeOffers == offers);
  }
  return 0;
}
