// The passive ZMODEM reader on real lrzsz sessions and on damaged input.
#include "programs/bimodem/zmodem_frames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "tests/programs/bimodem/lrzsz_session.h"
#include "tests/programs/bimodem/zmodem_streams.h"
#include "tests/support/temp_dir.h"

namespace taviron::bimodem {
namespace {

using fixtures::TempDir;
using test::PatternFile;
using test::RecordedSession;
using Kind = ZmodemEvent::Kind;

// What one direction says, with consecutive data events merged, so that
// feeds cut in different places compare equal.
struct Reading {
  std::vector<ZmodemEvent> events;
  // Merging looks at the last event kept, so it also works across calls: data events of 300 and
  // 400 bytes from two feeds become one of 700. Any other event in between starts a new data
  // event.
  void Add(const std::vector<ZmodemEvent>& more) {
    for (const ZmodemEvent& event : more) {
      if (event.kind == Kind::Data && !events.empty() && events.back().kind == Kind::Data) {
        events.back().bytes += event.bytes;
      } else {
        events.push_back(event);
      }
    }
  }
};

// Compares the fields that a case leaves out too, so a header event that carries a stray name or
// byte count does not pass for the expected one.
bool Same(const ZmodemEvent& a, const ZmodemEvent& b) {
  return a.kind == b.kind && a.type == b.type && a.position == b.position && a.name == b.name &&
         a.size == b.size && a.bytes == b.bytes;
}

struct FileSeen {
  std::string name;
  std::uint64_t offered = 0;
  std::uint64_t data = 0;
  std::uint64_t endOfData = 0;
};

// The files the sender's frames describe: offer, data bytes, end position.
std::vector<FileSeen> FilesIn(const std::vector<ZmodemEvent>& events) {
  // Relies on the order of the frames: an offer opens a file, and data and ZEOF after it count for
  // that file until the next offer. An offer seen twice would add a second entry and show up in
  // the number of files.
  std::vector<FileSeen> files;
  for (const ZmodemEvent& event : events) {
    if (event.kind == Kind::FileOffer) files.push_back({event.name, event.size});
    // Nothing to count for before the first offer, and back() needs an element.
    if (files.empty()) continue;
    if (event.kind == Kind::Data) files.back().data += event.bytes;
    if (event.kind == Kind::Header && event.type == kZeof) files.back().endOfData = event.position;
  }
  return files;
}

TEST(ZmodemFrames, ReadsARealBatchWhateverTheCutsOfTheStream) {
  TempDir files("zmodem");
  TempDir received("zmodem");
  // An empty file, one of a single subpacket, one of many (every byte value).
  const std::vector<std::filesystem::path> sent = {PatternFile(files.Path(), "EMPTY.TXT", 0),
                                                   PatternFile(files.Path(), "small.bin", 700),
                                                   PatternFile(files.Path(), "BIG.ZIP", 300000)};
  const RecordedSession session = test::RecordSession(sent, received.Path());
  ASSERT_EQ(session.senderStatus, 0);
  ASSERT_EQ(session.receiverStatus, 0);

  // The size of the pieces fed to the reader: 0 stands for whole chunks as recorded, while 1 cuts
  // between every two bytes, and so inside headers, escapes and checksums as well.
  for (std::size_t piece : {std::size_t{0}, std::size_t{1}, std::size_t{7}}) {
    // Each direction needs a reader of its own, since a frame can go on from one chunk to the next
    // while the other side's chunks lie between. Both start afresh for each piece size.
    ZmodemFrames senderFrames;
    ZmodemFrames receiverFrames;
    Reading sender;
    Reading receiver;
    for (const test::Chunk& chunk : session.chunks) {
      ZmodemFrames& frames = chunk.fromSender ? senderFrames : receiverFrames;
      Reading& reading = chunk.fromSender ? sender : receiver;
      if (piece == 0) {
        reading.Add(frames.Feed(chunk.bytes));
        continue;
      }
      // The last piece may be short, as substr stops at the end: 10 bytes in pieces of 7 give 7
      // and 3.
      for (std::size_t at = 0; at < chunk.bytes.size(); at += piece) {
        reading.Add(frames.Feed(std::string_view(chunk.bytes).substr(at, piece)));
      }
    }
    const std::vector<FileSeen> seen = FilesIn(sender.events);
    // The loop below indexes seen by sent, so a different number of files has to stop the test
    // here.
    ASSERT_EQ(seen.size(), sent.size()) << "pieces of " << piece;
    for (std::size_t i = 0; i < sent.size(); ++i) {
      // The size on disk is the measure for three separate things: what the offer announced, how
      // many data bytes were counted, and the position in ZEOF.
      const std::uint64_t size = std::filesystem::file_size(sent[i]);
      EXPECT_EQ(seen[i].name, sent[i].filename().string());
      EXPECT_EQ(seen[i].offered, size) << seen[i].name;
      EXPECT_EQ(seen[i].data, size) << seen[i].name;
      EXPECT_EQ(seen[i].endOfData, size) << seen[i].name;
    }
    // The receiver is ready before the first file and after each one, and
    // the session ends with both sides' ZFIN.
    int ready = 0;
    for (const ZmodemEvent& event : receiver.events) {
      // The receiving side sends no file data, so anything but a header would be a misreading.
      EXPECT_EQ(event.kind, Kind::Header);
      ready += event.type == kZrinit ? 1 : 0;
    }
    // Three files make at least four ZRINITs; more are accepted, since a receiver may repeat one.
    EXPECT_GE(ready, static_cast<int>(sent.size()) + 1);
    ASSERT_FALSE(sender.events.empty());
    // sz ends a session with the two letters OO after its ZFIN, and these must not give an event,
    // or ZFIN would not be the last.
    EXPECT_EQ(sender.events.back().type, kZfin);
    ASSERT_FALSE(receiver.events.empty());
    EXPECT_EQ(receiver.events.back().type, kZfin);
  }
}

TEST(ZmodemFrames, ARefusedFileIsAnsweredWithZskip) {
  TempDir files("zmodem");
  TempDir received("zmodem");
  const auto file = PatternFile(files.Path(), "THERE.TXT", 100);
  // The same name now exists on both sides, which is what makes rz refuse the offer.
  std::filesystem::copy_file(file, received.Path() / "THERE.TXT");
  // Without -E or -y rz refuses a file it already has.
  const RecordedSession session = test::RecordSession({file}, received.Path());
  ZmodemFrames receiver;
  bool skipped = false;
  for (const test::Chunk& chunk : session.chunks) {
    // Only rz's half is fed to the reader; sz's frames in between would break into it.
    if (chunk.fromSender) continue;
    for (const ZmodemEvent& event : receiver.Feed(chunk.bytes)) {
      skipped = skipped || (event.kind == Kind::Header && event.type == kZskip);
    }
  }
  EXPECT_TRUE(skipped);
}

// Feeds each case in one go to a fresh reader; a case with no events expects the bytes to be
// passed over in silence.
TEST(ZmodemFrames, TakesOnlySoundHeaders) {
  // lrzsz's ZRINIT, a hex header with CRC-16.
  const std::string ready =
      "**\x18"
      "B0100000023be50\r\n";
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<ZmodemEvent> events;
  };
  // The position is sent low byte first: the digits 01 00000023 be50 are type 1, bytes 00 00 00 23
  // and the CRC, giving 0x23000000. The damaged cases change the header but keep its CRC, or
  // change the CRC alone. Literals are split after \x18 because the escape would otherwise take in
  // the B or C and the digits behind it. The cases with zero bytes give their length, 12, since a
  // plain literal would end at the first zero. With four CANs, the header's own \x18 is the fifth
  // in all, but the stars before it break the run.
  const std::vector<Case> cases = {
      {"hex header",
       "noise" + ready,
       {{.kind = Kind::Header, .type = kZrinit, .position = 0x23000000}}},
      {"damaged digit",
       "**\x18"
       "B0100000024be50\r\n",
       {}},
      {"not a hex digit",
       "**\x18"
       "B01000x0023be50\r\n",
       {}},
      {"lead-in repeated",
       "***\x18"
       "B0100000023be50",
       {{.kind = Kind::Header, .type = kZrinit, .position = 0x23000000}}},
      // Flow control that a line put in among a header's bytes is not part
      // of it.
      {"XON and XOFF inside a hex header",
       "**\x18"
       "B01000\x11"
       "00023\x13"
       "be50\r\n",
       {{.kind = Kind::Header, .type = kZrinit, .position = 0x23000000}}},
      {"XON inside a binary header, ZDLE and XOFF escaped in its position",
       test::BinHeader(kZrpos, 0x1318, false).insert(6, "\x11"),
       {{.kind = Kind::Header, .type = kZrpos, .position = 0x1318}}},
      // ZFIN with CRC-32, the CRC's bytes written out: 0xF652BCDC.
      {"binary header with CRC-32",
       std::string("*\x18"
                   "C\x08\x00\x00\x00\x00\xDC\xBC\x52\xF6",
                   12),
       {{.kind = Kind::Header, .type = kZfin, .position = 0}}},
      {"binary header with a damaged CRC-32",
       std::string("*\x18"
                   "C\x08\x00\x00\x00\x00\xDC\xBC\x52\xF7",
                   12),
       {}},
      {"five CAN", "\x18\x18\x18\x18\x18", {{.kind = Kind::Cancel}}},
      {"four CAN then a header",
       "\x18\x18\x18\x18" + ready,
       {{.kind = Kind::Header, .type = kZrinit, .position = 0x23000000}}},
  };
  for (const Case& c : cases) {
    ZmodemFrames frames;
    const std::vector<ZmodemEvent> events = frames.Feed(c.bytes);
    // Equal counts come first, as the loop reads both lists by the same index.
    ASSERT_EQ(events.size(), c.events.size()) << c.name;
    for (std::size_t i = 0; i < events.size(); ++i) {
      EXPECT_TRUE(Same(events[i], c.events[i])) << c.name << " event " << i;
    }
  }
}

}  // namespace
}  // namespace taviron::bimodem
