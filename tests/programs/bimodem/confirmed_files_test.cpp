// Which sent files count as whole, from replayed ZMODEM streams of both sides:
// a file is whole once the receiver confirmed it (ZRINIT after its end of
// data, or the ZFIN exchange after it), through escaped headers, replies
// that a host hands on twice and a late skip; a file the receiver never
// confirmed is not, whatever the sender did.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "programs/bimodem/batch_tracker.h"
#include "programs/bimodem/zmodem_frames.h"
#include "tests/programs/bimodem/lrzsz_session.h"
#include "tests/programs/bimodem/zmodem_streams.h"
#include "tests/support/temp_dir.h"

namespace taviron::bimodem {
namespace {

using State = TrackedFile::State;
using test::BinHeader;
using test::Data;
using test::Eof;
using test::HexHeader;
using test::Offer;

constexpr char kDle = 0x18;

const std::string kSenderStart = test::SenderStart();

// A caller's replies through ENiGMA with control characters escaped, as
// recorded there: a run the door booked, and one it did not (the file had
// arrived whole). Each reply stands alone, in the order they arrived.
const std::vector<std::string> kRepliesBooked = {
    "**\x18"
    "B0100000023be50\r\x8a\x11",
    "**\x18"
    "B0100000023be50\r\x8a\x11",
    "**\x18"
    "B03010000009866\r\x8a",
    "**\x18"
    "B03010000009866\r\x8a",
    "**\x18"
    "B0900000000a87c\r\x8a\x11",
    "**\x18"
    "B0900000000a87c\r\x8a\x11",
    "**\x18"
    "B090008000001dd\r\x8a\x11",
    "**\x18"
    "B03000c00009bb3\r\x8a\x11",
    "**\x18"
    "B0100000063f694\r\x8a\x11",
    "**\x18"
    "B0800000000022d\r\x8a"};
const std::vector<std::string> kRepliesNotBooked = {
    "**\x18"
    "B0100000023be50\r\x8a\x11",
    "**\x18"
    "B0100000023be50\r\x8a\x11",
    "**\x18"
    "B03010000009866\r\x8a",
    "**\x18"
    "B03010000009866\r\x8a",
    "**\x18"
    "B0900000000a87c\r\x8a\x11",
    "**\x18"
    "B0900000000a87c\r\x8a\x11",
    "**\x18"
    "B0100000063f694\r\x8a\x11",
    "**\x18"
    "B0100000063f694\r\x8a\x11",
    "**\x18"
    "B0100000063f694\r\x8a\x11",
    "**\x18"
    "B0800000000022d\r\x8a"};

struct Step {
  bool fromSender;
  std::string bytes;
};

Step S(std::string bytes) {
  return {true, std::move(bytes)};
}
Step R(std::string bytes) {
  return {false, std::move(bytes)};
}

// The tracker's files after `steps`, fed whole or every byte on its own (a
// line cuts the stream anywhere).
std::vector<TrackedFile> Replay(const std::vector<Step>& steps, bool byteByByte) {
  ZmodemFrames senderFrames;
  ZmodemFrames receiverFrames;
  BatchTracker tracker;
  const Clock::time_point start = Clock::now();
  int tick = 0;
  for (const Step& step : steps) {
    const std::string_view bytes = step.bytes;
    for (std::size_t at = 0; at < bytes.size(); at += byteByByte ? 1 : bytes.size()) {
      const std::string_view piece = bytes.substr(at, byteByByte ? 1 : bytes.size());
      const Clock::time_point now = start + std::chrono::milliseconds(++tick);
      if (step.fromSender) {
        tracker.FromSender(senderFrames.Feed(piece), now);
      } else {
        tracker.FromReceiver(receiverFrames.Feed(piece), now);
      }
    }
  }
  return tracker.Files();
}

struct Case {
  const char* what;
  std::vector<Step> steps;
  State state;             // of the one file offered
  std::uint64_t position;  // the bytes booked when whole
};

TEST(ConfirmedFiles, AFileIsWholeOnceTheReceiverConfirmedIt) {
  const std::string offer = Offer("GAME.ZIP", 3000);
  const std::string& ready = kRepliesNotBooked[0];
  const std::string& again = kRepliesNotBooked[6];  // ZRINIT after a file
  const std::vector<Case> cases = {
      {"ZRINIT after the end of data",
       {S(kSenderStart), R(ready), S(offer), R(HexHeader(kZrpos)), S(Data(0, 3000)), S(Eof(3000)),
        R(again), S(HexHeader(kZfin)), R(HexHeader(kZfin))},
       State::Whole,
       3000},
      // sz goes back over the data for the second ZRPOS 0, then takes the
      // receiver's confirmation of the first pass for a skip.
      {"ENiGMA's doubled replies, sz says skipped",
       {S(kSenderStart), R(kRepliesNotBooked[0]), R(kRepliesNotBooked[1]), R(kRepliesNotBooked[2]),
        R(kRepliesNotBooked[3]), S(offer), R(kRepliesNotBooked[4]), S(Data(0, 3000)), S(Eof(3000)),
        R(kRepliesNotBooked[5]), S(Data(0, 1024)), R(kRepliesNotBooked[6]), R(kRepliesNotBooked[7]),
        R(kRepliesNotBooked[8]), S(HexHeader(kZfin)), R(kRepliesNotBooked[9])},
       State::Whole,
       3000},
      {"ENiGMA's doubled replies, sz resumes where the receiver asks",
       {S(kSenderStart), R(kRepliesBooked[0]), R(kRepliesBooked[1]), R(kRepliesBooked[2]),
        R(kRepliesBooked[3]), S(offer), R(kRepliesBooked[4]), S(Data(0, 2048)),
        R(kRepliesBooked[5]), S(Data(0, 1024)), R(kRepliesBooked[6]), S(Data(2048, 3072)),
        R(kRepliesBooked[7]), S(Eof(3072)), R(kRepliesBooked[8]), S(HexHeader(kZfin)),
        R(kRepliesBooked[9])},
       State::Whole,
       3072},
      {"a skip after the data has gone",
       {S(offer), R(HexHeader(kZrpos)), S(Data(0, 3000)), S(Eof(3000)), R(HexHeader(kZskip)),
        R(again)},
       State::Whole,
       3000},
      {"a repeated end of data, confirmed twice",
       {S(offer), R(HexHeader(kZrpos)), S(Data(0, 3000)), S(Eof(3000)), S(Eof(3000)), R(again),
        R(again)},
       State::Whole,
       3000},
      {"the confirmation lost, the ZFIN exchange after the data",
       {S(offer), R(HexHeader(kZrpos)), S(Data(0, 3000)), S(Eof(3000)), S(HexHeader(kZfin)),
        R(HexHeader(kZfin))},
       State::Whole,
       3000},
      // Not confirmed: nothing is booked.
      {"the data sent, no answer before the line went",
       {S(offer), R(HexHeader(kZrpos)), S(Data(0, 3000)), S(Eof(3000))},
       State::DataEnded,
       0},
      {"the receiver asks for data again after the end, then hangs up",
       {S(offer), R(HexHeader(kZrpos)), S(Data(0, 3000)), S(Eof(3000)), R(HexHeader(kZrpos, 1024))},
       State::Sending,
       0},
      {"a doubled ZRINIT of the session's start, before the end of data",
       {S(offer), R(HexHeader(kZrpos)), S(Data(0, 2048)), R(ready)},
       State::Sending,
       0},
      {"the sender's ZFIN unanswered",
       {S(offer), R(HexHeader(kZrpos)), S(Data(0, 3000)), S(Eof(3000)), S(HexHeader(kZfin))},
       State::DataEnded,
       0},
      {"the receiver skips the offer",
       {S(offer), R(HexHeader(kZskip)), R(again)},
       State::Skipped,
       0},
      {"the receiver cancels after the data",
       {S(offer), R(HexHeader(kZrpos)), S(Data(0, 3000)), S(Eof(3000)),
        R(std::string(8, kDle) + std::string(8, '\b')), R(again)},
       State::Failed,
       0},
  };
  for (const Case& c : cases) {
    for (const bool byteByByte : {false, true}) {
      const std::vector<TrackedFile> files = Replay(c.steps, byteByByte);
      ASSERT_EQ(files.size(), 1u) << c.what;
      const TrackedFile& file = files.front();
      EXPECT_EQ(file.name, "GAME.ZIP") << c.what;
      EXPECT_EQ(file.state, c.state) << c.what << (byteByByte ? ", byte by byte" : "");
      if (c.state == State::Whole) {
        EXPECT_EQ(file.position, c.position) << c.what;
      }
    }
  }
}

struct Booked {
  State state;
  std::uint64_t position;  // checked for whole files
};

struct BatchCase {
  const char* what;
  std::vector<Step> steps;
  std::vector<Booked> files;  // A.ZIP (3000 bytes), then B.ARJ (8000)
};

// A receiver's binary header with a flow-control byte that the line put in
// among its bytes; ZMODEM readers pass over those.
std::string WithXon(std::string header) {
  return header.insert(5, "\x11");
}

TEST(ConfirmedFiles, EachFileOfABatchIsBookedByItsOwnConfirmation) {
  const std::string offerA = Offer("A.ZIP", 3000);
  const std::string offerB = Offer("B.ARJ", 8000);
  const std::string ready = HexHeader(kZrinit);
  const std::string from0 = HexHeader(kZrpos);
  const std::vector<BatchCase> cases = {
      // Every reply twice, the copy of A's confirmation arriving after B's
      // offer: it answers A, not B.
      {"ENiGMA's doubled replies over a batch",
       {S(kSenderStart),
        R(ready),
        R(ready),
        S(offerA),
        R(from0),
        S(Data(0, 3000)),
        S(Eof(3000)),
        R(from0),
        S(Data(0, 1024)),
        R(ready),
        S(offerB),
        R(ready),
        R(from0),
        S(Data(0, 8000)),
        S(Eof(8000)),
        R(from0),
        S(Data(0, 1024)),
        R(ready),
        R(ready),
        S(HexHeader(kZfin)),
        R(HexHeader(kZfin)),
        R(HexHeader(kZfin))},
       {{State::Whole, 3000}, {State::Whole, 8000}}},
      {"A's confirmation doubled, B cut off in its data",
       {S(offerA), R(from0), S(Data(0, 3000)), S(Eof(3000)), R(ready), S(offerB), R(ready),
        R(from0), S(Data(0, 4096))},
       {{State::Whole, 3000}, {State::Sending, 0}}},
      {"a skip after A's data, then B",
       {S(offerA), R(from0), S(Data(0, 3000)), S(Eof(3000)), R(HexHeader(kZskip)), R(ready),
        S(offerB), R(from0), S(Data(0, 8000)), S(Eof(8000)), R(ready), R(ready),
        S(HexHeader(kZfin)), R(HexHeader(kZfin))},
       {{State::Whole, 3000}, {State::Whole, 8000}}},
      // Binary replies whose position holds XON and XOFF (escaped), and a raw
      // XON among a header's bytes.
      {"A skipped, B resumed, in the receiver's escaped binary headers",
       {S(offerA), R(BinHeader(kZskip, 0, false)), S(offerB), R(BinHeader(kZrpos, 0x1311, false)),
        S(Data(0x1311, 8000)), S(Eof(8000)), R(WithXon(BinHeader(kZrinit, 0x23, false)))},
       {{State::Skipped, 0}, {State::Whole, 8000}}},
      {"B's end of data unanswered",
       {S(offerA), R(WithXon(BinHeader(kZrpos, 0, false))), S(Data(0, 3000)), S(Eof(3000)),
        R(WithXon(BinHeader(kZrinit, 0x23, false))), S(offerB), R(from0), S(Data(0, 8000)),
        S(Eof(8000)), S(HexHeader(kZfin))},
       {{State::Whole, 3000}, {State::DataEnded, 0}}},
  };
  for (const BatchCase& c : cases) {
    for (const bool byteByByte : {false, true}) {
      const std::vector<TrackedFile> files = Replay(c.steps, byteByByte);
      const std::string how = std::string(c.what) + (byteByByte ? ", byte by byte" : "");
      ASSERT_EQ(files.size(), c.files.size()) << how;
      for (std::size_t i = 0; i < files.size(); ++i) {
        EXPECT_EQ(files[i].name, i == 0 ? "A.ZIP" : "B.ARJ") << how;
        EXPECT_EQ(files[i].state, c.files[i].state) << how << ", file " << i;
        if (c.files[i].state == State::Whole) {
          EXPECT_EQ(files[i].position, c.files[i].position) << how << ", file " << i;
        }
      }
    }
  }
}

// Real lrzsz with control characters escaped on both sides, through a line
// that hands each of the receiver's replies on twice as ENiGMA does: every
// file arrives whole, and every file counts as whole.
TEST(ConfirmedFiles, EscapedSessionThroughDoubledRepliesCountsEveryFileThatArrived) {
  fixtures::TempDir files("confirmed");
  fixtures::TempDir received("confirmed");
  const std::vector<std::filesystem::path> sent = {
      test::PatternFile(files.Path(), "SMALL.BIN", 3000),
      test::PatternFile(files.Path(), "BIG.ZIP", 200000)};
  const test::RecordedSession session = test::RecordSession(
      sent, received.Path(), {"-e"}, {.senderArguments = {"-e"}, .repliesTwice = true});
  ZmodemFrames senderFrames;
  ZmodemFrames receiverFrames;
  BatchTracker tracker;
  for (const test::Chunk& chunk : session.chunks) {
    if (chunk.fromSender) {
      tracker.FromSender(senderFrames.Feed(chunk.bytes), Clock::now());
    } else {
      tracker.FromReceiver(receiverFrames.Feed(chunk.bytes), Clock::now());
    }
  }
  ASSERT_EQ(tracker.Files().size(), sent.size());
  for (std::size_t i = 0; i < sent.size(); ++i) {
    const std::string name = sent[i].filename().string();
    std::ifstream original(sent[i], std::ios::binary);
    std::ifstream copy(received.Path() / name, std::ios::binary);
    const std::string want{std::istreambuf_iterator<char>(original), {}};
    const std::string got{std::istreambuf_iterator<char>(copy), {}};
    ASSERT_EQ(got, want) << name << " did not arrive whole";
    EXPECT_EQ(tracker.Files()[i].state, State::Whole) << name;
    EXPECT_EQ(tracker.Files()[i].position, want.size()) << name;
  }
}

}  // namespace
}  // namespace taviron::bimodem
