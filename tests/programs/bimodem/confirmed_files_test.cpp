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
#include "tests/support/temp_dir.h"

namespace taviron::bimodem {
namespace {

using State = TrackedFile::State;

constexpr char kDle = 0x18;

std::uint32_t Crc32(std::string_view bytes) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (char c : bytes) {
    crc ^= static_cast<unsigned char>(c);
    for (int bit = 0; bit < 8; ++bit) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  return ~crc;
}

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

// As sz -e sends them: every control character behind ZDLE.
std::string Escaped(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte == 0x7F) {
      out += {kDle, 'l'};
    } else if (byte == 0xFF) {
      out += {kDle, 'm'};
    } else if ((byte & 0x60) == 0 || byte == kDle) {
      out += {kDle, static_cast<char>(byte ^ 0x40)};
    } else {
      out += c;
    }
  }
  return out;
}

// A binary header with CRC-32, escaped as the sender's are.
std::string BinHeader(int type, std::uint32_t position) {
  const std::string header = static_cast<char>(type) + LowFirst(position);
  return std::string("*") + kDle + "C" + Escaped(header + LowFirst(Crc32(header)));
}

std::string Subpacket(std::string_view data, char end) {
  const std::string covered = std::string(data) + end;
  return Escaped(data) + kDle + end + Escaped(LowFirst(Crc32(covered)));
}

// A hex header as a receiver sends them.
std::string HexHeader(int type, std::uint32_t position = 0) {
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

// The sender's frames.
std::string Offer(const std::string& name, std::uint64_t size) {
  const std::string info =
      name + '\0' + std::to_string(size) + " 0 100644 0 1 " + std::to_string(size) + '\0';
  return BinHeader(kZfile, 0) + Subpacket(info, 'k');
}

// File bytes from..to (every byte value among them) in subpackets of 1024.
std::string Data(std::uint32_t from, std::uint32_t to) {
  std::string frames = BinHeader(kZdata, from);
  for (std::uint32_t at = from; at < to; at += 1024) {
    std::string chunk;
    for (std::uint32_t i = at; i < std::min(to, at + 1024); ++i) {
      chunk += static_cast<char>(i * 7 & 0xFF);
    }
    frames += Subpacket(chunk, at + 1024 >= to ? 'h' : 'i');
  }
  return frames;
}

std::string Eof(std::uint32_t position) {
  return BinHeader(kZeof, position);
}

// The sender's start: its request, then the escape wish (ZSINIT).
const std::string kSenderStart =
    HexHeader(kZrqinit) + BinHeader(kZsinit, 0x40000000) + Subpacket(std::string(1, '\0'), 'k');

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
    // Whole steps, and every byte on its own (a line cuts the stream anywhere).
    for (const bool byteByByte : {false, true}) {
      ZmodemFrames senderFrames;
      ZmodemFrames receiverFrames;
      BatchTracker tracker;
      const Clock::time_point start = Clock::now();
      int tick = 0;
      for (const Step& step : c.steps) {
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
      ASSERT_EQ(tracker.Files().size(), 1u) << c.what;
      const TrackedFile& file = tracker.Files().front();
      EXPECT_EQ(file.name, "GAME.ZIP") << c.what;
      EXPECT_EQ(file.state, c.state) << c.what << (byteByByte ? ", byte by byte" : "");
      if (c.state == State::Whole) {
        EXPECT_EQ(file.position, c.position) << c.what;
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
