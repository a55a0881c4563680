// The door reads what taviron-areas writes as the text says: its own area
// loading and access rule over FLSEARCH.BBS, its own choice of ratio factors
// over LIMITS.BBS, and the lister stops where the door's loading stops.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/areas/area_table.h"
#include "door/session/session.h"
#include "door/transfer/limits.h"
#include "layers/area_files/area_records.h"
#include "layers/platform/fake/fake_machine.h"
#include "programs/taviron-areas/area_text.h"
#include "tests/support/area_fixtures.h"

namespace taviron::areas_file {
namespace {

// Sends one text through ParseAreaText and the encoders, puts the resulting bytes into a fake
// machine and lets the door's own code load them. The first three tests check names, paths, access
// and ratio factors against this text, so a change to a line here must be carried into their
// tables. The last two go the other way: they give whole and damaged files to DecodeAreas and
// DecodeLimits and expect them to end where the door does.
constexpr char kText[] =
    "# the test board\n"
    "area 0     -        C:\\FILES\\NEW\\   New uploads\n"
    "area 10    A1,A3    \"C:\\MY FILES\"  Members \xE2\x95\x90 with flags\n"
    "area 100   D8       \\SYSOP          Sysop\n"
    "area 65535 -        C:\\HIDDEN       \"\"\n"
    "limits 0   0 0\n"
    "limits 10  2 3\n"
    "limits 100 9 8\n";

// A door session on a fake machine that holds the two given files. Loading is left to the test, so
// that it can set up the caller first.
struct Door {
  explicit Door(const std::string& areas, const std::string& limits) {
    m.memory.bytes = 384ULL * 100;
    s.config.systemDir = "C:\\BBS";
    // Called once the memory figure and the system directory are set, and before any test loads
    // the area table.
    areas::SizeTables(s);
    m.files.Put("C:\\BBS\\FLSEARCH.BBS", areas);
    m.files.Put("C:\\BBS\\LIMITS.BBS", limits);
  }
  // Must stay above s: members are built in the order they are declared, and the session takes its
  // platform from this machine. It also outlives the session, which is destroyed first.
  fake::FakeMachine m;
  Session s{m.platform};
};

AreaList Parsed(const std::string& text) {
  const auto parsed = ParseAreaText(text);
  // An EXPECT, because the ASSERT macros return without a value and cannot be used in a function
  // that returns one.
  EXPECT_TRUE(parsed.problems.empty());
  return parsed.list;
}

TEST(DoorReadsWrittenFiles, AreasAsTheTextGivesThem) {
  const AreaList list = Parsed(kText);
  Door door(EncodeAreas(list.areas), EncodeLimits(list.limits));
  areas::LoadAreaTable(door.s);
  // Stops the test before Area(n) is asked for an area that was not loaded.
  ASSERT_EQ(door.s.areas.count, 4);
  struct Row {
    std::string name, path;
    std::uint16_t security;
    std::array<std::uint8_t, 4> flags;
  };
  // A1 and A3 are bits 0x01 and 0x04 of the first byte, together 0x05; D8 is 0x80 in the fourth.
  // The double line in the second name becomes 0xCD.
  const std::vector<Row> expected = {
      {"New uploads", "C:\\FILES\\NEW", 0, {}},  // the door drops the trailing backslash
      {"Members \xCD with flags", "C:\\MY FILES", 10, {0x05, 0, 0, 0}},
      {"Sysop", "\\SYSOP", 100, {0, 0, 0, 0x80}},
      {"", "C:\\HIDDEN", 65535, {}},
  };
  // The door counts areas from 1, the vector from 0.
  for (int n = 1; n <= 4; ++n) {
    const FileArea& area = door.s.areas.Area(n);
    const Row& row = expected[static_cast<std::size_t>(n - 1)];
    EXPECT_EQ(area.name, row.name) << n;
    EXPECT_EQ(area.path, row.path) << n;
    EXPECT_EQ(area.security, row.security) << n;
    EXPECT_EQ(area.flags.bits, row.flags) << n;
  }
  EXPECT_FALSE(door.s.readErrorFlag);
}

TEST(DoorReadsWrittenFiles, AccessFollowsTheLevelsAndFlagsOfTheText) {
  const AreaList list = Parsed(kText);
  struct Caller {
    std::uint16_t level;
    std::array<std::uint8_t, 4> flags;
    std::vector<bool> access;  // areas 1 to 4
  };
  // An area opens when the caller's level is at least its own and the caller has all its flags;
  // more flags do no harm. Level 100 with 0xFF in the first byte opens area 2 but not area 3,
  // whose D8 lies in the fourth byte.
  const std::vector<Caller> callers = {
      {0, {}, {true, false, false, false}},
      {10, {0x01, 0, 0, 0}, {true, false, false, false}},  // A1 without A3
      {10, {0x05, 0, 0, 0}, {true, true, false, false}},
      {100, {0xFF, 0, 0, 0}, {true, true, false, false}},  // no D8
      {100, {0x05, 0, 0, 0x80}, {true, true, true, false}},
      {65535, {0x05, 0, 0, 0x80}, {true, true, true, true}},
  };
  for (const Caller& caller : callers) {
    // A new door for each caller, with level and flags set before the table is loaded, so nothing
    // carries over from the one before.
    Door door(EncodeAreas(list.areas), EncodeLimits(list.limits));
    door.s.caller.securityLevel = caller.level;
    door.s.caller.userFlags.bits = caller.flags;
    areas::LoadAreaTable(door.s);
    ASSERT_EQ(door.s.areas.count, 4);
    for (int n = 1; n <= 4; ++n)
      EXPECT_EQ(areas::AreaAccessible(door.s.areas.Area(n), door.s.caller),
                caller.access[static_cast<std::size_t>(n - 1)])
          << "level " << caller.level << " area " << n;
  }
}

TEST(DoorReadsWrittenFiles, RatioFactorsOfTheCallersLevel) {
  const AreaList list = Parsed(kText);
  const std::string limits = EncodeLimits(list.limits);
  // Three limits lines must give three full records with nothing around them.
  ASSERT_EQ(limits.size(), 3 * transfer::kLimitsRecordSize);
  struct Case {
    std::uint16_t level;
    transfer::RatioFactors factors;
  };
  // The factors come from the highest level not above the caller's: 9 still gets those of level 0,
  // 99 those of level 10, and 65535 those of level 100.
  for (const Case& c : {Case{0, {0, 0}}, Case{9, {0, 0}}, Case{10, {2, 3}}, Case{99, {2, 3}},
                        Case{100, {9, 8}}, Case{65535, {9, 8}}}) {
    // The choice is tested on the bytes directly and then through the file in the system
    // directory; both must agree.
    EXPECT_EQ(transfer::SelectRatioFactors(limits, c.level), c.factors) << c.level;
    Door door(EncodeAreas(list.areas), limits);
    EXPECT_EQ(transfer::ReadRatioFactors(door.m.files, door.s.config.systemDir, c.level), c.factors)
        << c.level;
  }
}

// Files the door stops reading early: the lister keeps the same records.
TEST(DoorReadsWrittenFiles, ListerStopsWhereTheDoorStops) {
  using fixtures::AreaRecord;
  const std::string three = fixtures::FlsearchFile(fixtures::OpenAreas(3));
  // The order matters, because the check on stop goes by index. 0 and 1 are an empty and a whole
  // file, 2 has 100 stray bytes at the end, 3 breaks off 252 bytes into the third record, 4 and 5
  // give a length one over the limit, and 6 has both lengths exactly at it.
  const std::vector<std::string> files = {
      "",
      three,
      three + std::string(100, 'x'),
      three.substr(0, 2 * kAreaRecordSize + 252),
      fixtures::FlsearchFile({{.name = "a"}, {.name = "b"}, {.name = "c", .nameLength = 61}}),
      fixtures::FlsearchFile({{.name = "a"}, {.name = "b", .pathLength = 80}, {.name = "c"}}),
      fixtures::FlsearchFile({{.name = std::string(60, 'n'),
                               .path = std::string(79, 'p'),
                               .security = 10000,
                               .flags = {1, 2, 3, 4}}}),
  };
  for (std::size_t i = 0; i < files.size(); ++i) {
    Door door(files[i], "");
    areas::LoadAreaTable(door.s);
    const auto decoded = DecodeAreas(files[i]);
    // The count is taken from the door, not written down here. It must match before the loop below
    // may index records by it.
    ASSERT_EQ(decoded.records.size(), static_cast<std::size_t>(door.s.areas.count)) << i;
    // Only files 2 to 5 end early, so only they give a reason for stopping.
    EXPECT_EQ(decoded.stop.has_value(), i >= 2 && i <= 5) << i;
    for (int n = 1; n <= door.s.areas.count; ++n) {
      const Area& area = decoded.records[static_cast<std::size_t>(n - 1)];
      EXPECT_EQ(area.name, door.s.areas.Area(n).name);
      EXPECT_EQ(area.level, door.s.areas.Area(n).security);
      EXPECT_EQ(area.flags, door.s.areas.Area(n).flags.bits);
    }
  }
}

TEST(DoorReadsWrittenFiles, LimitsCutShortKeepTheWholeRecordsBeforeIt) {
  const std::string two = EncodeLimits({{0, 1, 2}, {10, 3, 4}});
  const auto whole = DecodeLimits(two);
  EXPECT_EQ(whole.records, (std::vector<Limits>{{0, 1, 2}, {10, 3, 4}}));
  EXPECT_FALSE(whole.stop);
  // The 72 extra bytes are less than a record. In the last check level 65535 is high enough for
  // any record, so a third one would show if it were used; the factors stay 3 and 4, those of
  // level 10.
  const auto cut = DecodeLimits(two + std::string(72, '\x01'));
  EXPECT_EQ(cut.records, whole.records);
  ASSERT_TRUE(cut.stop);
  EXPECT_NE(cut.stop->find("72 bytes after record 2"), std::string::npos);
  // The door uses nothing of the short record either.
  EXPECT_EQ(transfer::SelectRatioFactors(two + std::string(72, '\x01'), 65535),
            (transfer::RatioFactors{3, 4}));
}

}  // namespace
}  // namespace taviron::areas_file
