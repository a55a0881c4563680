// Keys held and passed one at a time by the door's answers, on an explicit
// clock; and the cursor-position answer taken out of a terminal's keys.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "layers/telnet/cursor_report.h"
#include "layers/telnet/key_pacer.h"

namespace taviron::telnet {
namespace {

using std::chrono::milliseconds;

const Instant kStart = Instant{} + std::chrono::hours(1);

Instant At(int ms) {
  return kStart + milliseconds(ms);
}

// A paste of a name and Enter: the first key at once, each next one only
// once the door has answered and gone quiet, so a door that reads one key
// per answer takes them all.
TEST(KeyPacing, APasteGoesOneKeyPerAnswer) {
  KeyPacer pacer;
  std::string toDoor;
  pacer.Hold("ab\r");
  pacer.Release(At(0), toDoor);
  EXPECT_EQ(toDoor, "a");
  pacer.Release(At(1), toDoor);
  EXPECT_EQ(toDoor, "a") << "the next key went before any answer";

  pacer.DoorWrote(At(2));  // the echo of "a"
  ASSERT_TRUE(pacer.NextRelease());
  EXPECT_EQ(*pacer.NextRelease(), At(2) + kAnswerQuiet);
  pacer.DoorWrote(At(10));  // more of the answer: the quiet starts again
  pacer.Release(At(10) + kAnswerQuiet - milliseconds(1), toDoor);
  EXPECT_EQ(toDoor, "a");
  pacer.Release(At(10) + kAnswerQuiet, toDoor);
  EXPECT_EQ(toDoor, "ab");

  // A key the door does not answer holds the next one for a while only.
  const Instant passed = At(10) + kAnswerQuiet;
  pacer.Release(passed + kNoAnswerWait - milliseconds(1), toDoor);
  EXPECT_EQ(toDoor, "ab");
  pacer.Release(passed + kNoAnswerWait, toDoor);
  EXPECT_EQ(toDoor, "ab\r");
  EXPECT_FALSE(pacer.NextRelease()) << "nothing held, nothing to wake for";
}

TEST(KeyPacing, AKeyAfterAQuietSpellGoesAtOnce) {
  KeyPacer pacer;
  std::string toDoor;
  pacer.Hold("x");
  pacer.Release(At(0), toDoor);
  pacer.DoorWrote(At(1));
  pacer.Hold("y");
  ASSERT_TRUE(pacer.NextRelease());
  EXPECT_LE(*pacer.NextRelease(), At(500));
  pacer.Release(At(500), toDoor);
  EXPECT_EQ(toDoor, "xy");
  // Long after a key that drew no answer, the next one is not held.
  pacer.Hold("z");
  pacer.Release(At(2000), toDoor);
  EXPECT_EQ(toDoor, "xyz");
}

TEST(KeyPacing, AFloodKeepsTheLatestKeysAndATransferTakesThemAll) {
  KeyPacer pacer;
  std::string flood(3 * kHeldKeysLimit, 'f');
  pacer.Hold(flood);
  pacer.Hold("\r5");
  std::string toDoor;
  pacer.ReleaseAll(toDoor);
  ASSERT_EQ(toDoor.size(), kHeldKeysLimit);
  EXPECT_EQ(toDoor.substr(kHeldKeysLimit - 2), "\r5");

  pacer.Hold("12");
  pacer.Hold("34");
  toDoor.clear();
  pacer.ReleaseAll(toDoor);
  EXPECT_EQ(toDoor, "1234");
  pacer.Hold("gone");
  toDoor.clear();
  pacer.Release(At(0), toDoor);
  pacer.Drop();
  EXPECT_FALSE(pacer.NextRelease());
  pacer.Hold("n");
  pacer.Release(At(1), toDoor);
  EXPECT_EQ(toDoor, "gn") << "the wait for the dropped keys' answers lingered";
}

struct ReportCase {
  const char* name;
  std::vector<std::string> pieces;
  std::string keys;
  std::optional<int> column;
};

TEST(CursorAnswer, IsTakenOutOfTheKeys) {
  const std::vector<ReportCase> cases = {
      {"alone", {"\x1b[1;2R"}, "", 2},
      {"an 8-bit terminal", {"\x1b[24;4R"}, "", 4},
      {"between keys", {"ab\x1b[3;2Rcd"}, "abcd", 2},
      {"cut anywhere", {"k\x1b", "[", "12;", "1", "0R", "z"}, "kz", 10},
      {"an arrow key is a key", {"\x1b[A\x1b[1;2R"}, "\x1b[A", 2},
      {"ESC ESC", {"\x1b\x1b[5;2R"}, "\x1b", 2},
      {"no row", {"\x1b[;2R"}, "\x1b[;2R", std::nullopt},
      {"two semicolons", {"\x1b[1;2;3R"}, "\x1b[1;2;3R", std::nullopt},
      {"only the first answer", {"\x1b[1;2R\x1b[1;4R"}, "\x1b[1;4R", 2},
      {"far too long",
       {"\x1b[" + std::string(40, '9') + ";2R"},
       "\x1b[" + std::string(40, '9') + ";2R",
       std::nullopt},
  };
  for (const ReportCase& c : cases) {
    CursorReportReader reader;
    std::string keys;
    for (const std::string& piece : c.pieces) reader.Read(piece, keys);
    reader.GiveUp(keys);
    EXPECT_EQ(keys, c.keys) << c.name;
    EXPECT_EQ(reader.Column(), c.column) << c.name;
  }
}

TEST(CursorAnswer, AnUnfinishedAnswerIsGivenBackAsKeys) {
  CursorReportReader reader;
  std::string keys;
  EXPECT_FALSE(reader.Read("q\x1b[7;", keys));
  EXPECT_EQ(keys, "q");
  reader.GiveUp(keys);
  EXPECT_EQ(keys, "q\x1b[7;");
  EXPECT_FALSE(reader.Column());
}

}  // namespace
}  // namespace taviron::telnet
