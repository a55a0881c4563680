// Table sizing, the reading of FLSEARCH.BBS and the access rule.
#include "door/areas/area_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/area_fixtures.h"
#include "tests/support/line_bytes.h"

namespace taviron::testing {
namespace {

using fixtures::AreaDoor;
using fixtures::AreaRecord;
using fixtures::FlsearchFile;
using fixtures::kAreaFile;
using fixtures::OpenAreas;

// ---- sizing -----------------------------------------------------------------

struct SizingCase {
  // The boundary cases are written as whole rows plus part of one: 384 + 192 bytes is a row and a
  // half.
  std::uint64_t bytes;
  int capacity;
};

class SizeTablesTest : public ::testing::TestWithParam<SizingCase> {};

// SizeTables divides the bytes of memory by 384, rounds to the nearest whole number with halves
// going to the even neighbour, and holds the result between 1 and 32767. With 2 * 384 + 192 = 960
// bytes the quotient is 2.5 and gives 2; one byte more gives 3.
TEST_P(SizeTablesTest, OneRowPer384BytesRoundedHalfToEvenWithinLimits) {
  fake::FakeMachine m;
  m.memory.bytes = GetParam().bytes;
  Session s(m.platform);
  areas::SizeTables(s);
  EXPECT_EQ(s.areas.capacity, GetParam().capacity);
  EXPECT_EQ(s.areas.count, 0);
  // The capacity is a bound, not an allocation: nothing is held yet.
  EXPECT_TRUE(s.areas.rows.empty());
  EXPECT_TRUE(s.downloads.entries.empty());
  EXPECT_TRUE(s.selectableMarks.empty());
}

INSTANTIATE_TEST_SUITE_P(Capacities, SizeTablesTest,
                         ::testing::Values(SizingCase{0, 1},  // nothing available: at least one row
                                           SizingCase{191, 1},  // 0.497 rounds to 0, raised to 1
                                           SizingCase{384 + 191, 1},      // 1.497
                                           SizingCase{384 + 192, 2},      // 1.5 goes to the even 2
                                           SizingCase{2 * 384 + 192, 2},  // 2.5 goes to the even 2
                                           SizingCase{3 * 384 + 192, 4},  // 3.5 goes to the even 4
                                           SizingCase{2 * 384 + 193, 3},  // above a half rounds up
                                           SizingCase{384 * 200, 200},    //
                                           SizingCase{384ULL * 32767, 32767},  //
                                           SizingCase{384ULL * 32767 + 192,
                                                      32767},  // 32767.5 would be 32768
                                           SizingCase{1ULL << 40, 32767}));

// ---- loading ----------------------------------------------------------------

struct CountCase {
  // Becomes the last part of the test's name, so it may hold only letters, digits and underscores,
  // and must differ from the other names in the list.
  const char* what;
  std::string file;
  int capacity;
  int expected;
};

class LoadCountTest : public ::testing::TestWithParam<CountCase> {};

// Works on its own copy of the list, so the caller's records stay as they were. The index counts
// from 0 while areas count from 1: index 2 changes record 3.
std::vector<AreaRecord> WithRecord(std::vector<AreaRecord> records, std::size_t index,
                                   AreaRecord changed) {
  records[index] = std::move(changed);
  return records;
}

// Loading stops at whichever comes first: the capacity, a tail shorter than a record, or a record
// whose name or path length is over its limit. Good records after a bad one are not taken either,
// so area numbers stay equal to positions in the file.
TEST_P(LoadCountTest, TakesRecordsUpToTheFirstThatIsNotWhole) {
  AreaDoor door(GetParam().capacity);
  door.m.files.Put(kAreaFile, GetParam().file);
  areas::LoadAreaTable(door.s);
  EXPECT_EQ(door.s.areas.count, GetParam().expected);
  // Only the rows taken exist, however large the capacity.
  EXPECT_EQ(door.s.areas.rows.size(), static_cast<std::size_t>(GetParam().expected));
  // The names carry their own number, so a skipped or reordered record would show here even when
  // the count is right.
  for (int n = 1; n <= door.s.areas.count; ++n)
    EXPECT_EQ(door.s.areas.Area(n).name, "Area " + std::to_string(n));
}

// A record is 253 bytes. Cutting four records to 3 * 253 + 252 = 1011 bytes leaves the last one a
// single byte short, and three are taken. A stored name length of 61 in record 3 ends the load at
// two areas, and a path length of 80 in record 2 ends it at one.
INSTANTIATE_TEST_SUITE_P(
    Files, LoadCountTest,
    ::testing::Values(
        CountCase{"empty", "", 200, 0}, CountCase{"exact", FlsearchFile(OpenAreas(4)), 200, 4},
        CountCase{"trailing100", FlsearchFile(OpenAreas(4)) + std::string(100, 'z'), 200, 4},
        CountCase{"truncatedLast", FlsearchFile(OpenAreas(4)).substr(0, 3 * 253 + 252), 200, 3},
        CountCase{"moreThanCapacity", FlsearchFile(OpenAreas(5)), 3, 3},
        CountCase{"exactlyCapacity", FlsearchFile(OpenAreas(3)), 3, 3},
        CountCase{"nameLength61InRecord3",
                  FlsearchFile(WithRecord(OpenAreas(5), 2, {.name = "x", .nameLength = 61})), 200,
                  2},
        CountCase{"pathLength80InRecord2",
                  FlsearchFile(WithRecord(OpenAreas(5), 1, {.path = "C:\\", .pathLength = 80})),
                  200, 1}),
    [](const auto& info) { return std::string(info.param.what); });

// Both ends of the valid range: 60 is the longest name a record may give, and a length of 0 is an
// area without a name, not the end of the table.
TEST(LoadAreaTable, NameOfLength60AndOfLength0) {
  AreaDoor door;
  const std::string longName(60, 'N');
  door.PutAreas({{.name = longName}, {.name = ""}});
  areas::LoadAreaTable(door.s);
  ASSERT_EQ(door.s.areas.count, 2);
  EXPECT_EQ(door.s.areas.Area(1).name, longName);
  EXPECT_EQ(door.s.areas.Area(2).name, "");
}

struct PathCase {
  std::string field;
  std::string path;
};

class PathFormTest : public ::testing::TestWithParam<PathCase> {};

TEST_P(PathFormTest, TrimsSpacesThenDropsOneTrailingBackslash) {
  AreaDoor door;
  door.PutAreas({{.name = "A", .path = GetParam().field}});
  areas::LoadAreaTable(door.s);
  ASSERT_EQ(door.s.areas.count, 1);
  EXPECT_EQ(door.s.areas.Area(1).path, GetParam().path);
}

INSTANTIATE_TEST_SUITE_P(Paths, PathFormTest,
                         ::testing::Values(PathCase{"C:\\FILES\\", "C:\\FILES"}, PathCase{"\\", ""},
                                           PathCase{"C:\\FILES", "C:\\FILES"},
                                           PathCase{"  C:\\FILES\\  ", "C:\\FILES"},
                                           PathCase{"C:\\FILES\\\\", "C:\\FILES\\"},
                                           PathCase{"", ""},
                                           PathCase{std::string(79, 'P'), std::string(79, 'P')}));

TEST(LoadAreaTable, SecurityLowByteFirstAndFlagBitsPerSet) {
  AreaDoor door;
  std::string record = fixtures::AreaRecordBytes({.name = "A", .path = "C:\\A"});
  // Bytes 141 and 142, counted from 0, hold the security level with the low byte first: 0x10 and
  // 0x27 make 0x2710, which is 10000. Read the other way round they would give 0x1027, or 4135.
  record[141] = 0x10;
  record[142] = 0x27;
  // The next four bytes are flag sets 1 to 4, with flag 1 in the lowest bit. 0x05 has bits 0 and 2
  // set, so set 1 holds flags 1 and 3; 0x80 in the last byte is flag 8 of set 4.
  record[143] = 0x05;
  record[144] = 0x00;
  record[145] = 0x00;
  record[146] = static_cast<char>(0x80);
  door.m.files.Put(kAreaFile, record);
  areas::LoadAreaTable(door.s);
  ASSERT_EQ(door.s.areas.count, 1);
  const FileArea& area = door.s.areas.Area(1);
  EXPECT_EQ(area.security, 10000);
  // All 32 flags are looked at, so a bit read into the wrong set or counted from the wrong end
  // fails as surely as a missing one.
  for (int flag = 1; flag <= 8; ++flag) {
    EXPECT_EQ(area.flags.Has(1, flag), flag == 1 || flag == 3) << "set 1 flag " << flag;
    EXPECT_FALSE(area.flags.Has(2, flag));
    EXPECT_FALSE(area.flags.Has(3, flag));
    EXPECT_EQ(area.flags.Has(4, flag), flag == 8) << "set 4 flag " << flag;
  }
}

// The count, not the size of rows, says which areas are in the table. A shorter reload lowers the
// count and overwrites row 1, but leaves rows 2 to 5 in place, so code that walks the table must
// stop at the count.
TEST(LoadAreaTable, AReloadShowsTheFileAsItNowStands) {
  AreaDoor door;
  door.PutAreas(OpenAreas(5));
  areas::LoadAreaTable(door.s);
  ASSERT_EQ(door.s.areas.count, 5);
  door.PutAreas({{.name = "Only", .path = "C:\\ONLY"}});
  areas::LoadAreaTable(door.s);
  ASSERT_EQ(door.s.areas.count, 1);
  EXPECT_EQ(door.s.areas.Area(1).name, "Only");
  // Rows past the count keep the earlier load, as rows of a fixed table do:
  // a selection made before the reload still names its area's directory.
  ASSERT_EQ(door.s.areas.rows.size(), 5u);
  EXPECT_EQ(door.s.areas.Area(4).name, "Area 4");
}

// Whatever mode and flag the caller had, a load that returns leaves GeneralError in force and the
// read error flag down. Both are set the other way beforehand, so the result can't come from
// values that merely stayed as they were.
TEST(LoadAreaTable, EndsInGeneralErrorWithTheFlagCleared) {
  for (const bool missing : {false, true}) {
    AreaDoor door;
    door.m.files.MakeDirectory("C:\\BBS");
    // 300 bytes are one whole record of 253 and 47 bytes of a second, hence the expected count of
    // 1.
    if (!missing) door.m.files.Put(kAreaFile, FlsearchFile(OpenAreas(2)).substr(0, 300));
    door.s.failureMode = FailureMode::FlagAndContinue;
    door.s.readErrorFlag = true;
    areas::LoadAreaTable(door.s);
    EXPECT_EQ(door.s.areas.count, missing ? 0 : 1);
    EXPECT_EQ(door.s.failureMode, FailureMode::GeneralError);
    EXPECT_FALSE(door.s.readErrorFlag);
  }
}

TEST(LoadAreaTable, MissingFileIsAnEmptyTableWithoutError) {
  AreaDoor door;
  // A second file keeps the system directory in being once FLSEARCH.BBS is removed. A missing file
  // in an existing directory is an empty table; a missing directory is a failure, as the next test
  // shows.
  door.m.files.Put("C:\\BBS\\EXITINFO.BBS", "x");
  door.PutAreas(OpenAreas(2));
  areas::LoadAreaTable(door.s);
  ASSERT_EQ(door.s.areas.count, 2);
  ASSERT_TRUE(door.m.files.Remove(kAreaFile));
  EXPECT_NO_THROW(areas::LoadAreaTable(door.s));
  EXPECT_EQ(door.s.areas.count, 0);
}

// Three ways in which opening fails for a reason other than a plainly absent file. Under the mode
// the door starts with, the load throws FailureRaised; under FlagAndContinue the same trouble is
// passed over and the table is empty.
TEST(LoadAreaTable, AFileThatCannotBeOpenedFailsUnderTheModeInForce) {
  struct Case {
    const char* what;
    std::function<void(AreaDoor&)> arrange;
  };
  const std::vector<Case> cases = {
      {"no system directory", [](AreaDoor& door) { door.s.config.systemDir = "C:\\NOWHERE"; }},
      {"the file there but unreadable",
       [](AreaDoor& door) {
         door.PutAreas(OpenAreas(2));
         door.m.files.MakeUnreadable(kAreaFile);
       }},
      {"a directory in the file's place",
       [](AreaDoor& door) { door.m.files.MakeDirectory(kAreaFile); }},
  };
  // Each case gets a fresh door, so neither a changed directory nor an unreadable file carries
  // over to the next one.
  for (const Case& c : cases) {
    AreaDoor door;
    c.arrange(door);
    try {
      areas::LoadAreaTable(door.s);
      ADD_FAILURE() << c.what << ": no failure raised";
    } catch (const FailureRaised& raised) {
      EXPECT_EQ(raised.mode, FailureMode::GeneralError) << c.what;
    }

    // An admission check leaves FlagAndContinue in force: the table is empty.
    door.s.failureMode = FailureMode::FlagAndContinue;
    EXPECT_NO_THROW(areas::LoadAreaTable(door.s)) << c.what;
    EXPECT_EQ(door.s.areas.count, 0) << c.what;
    // The mode set above does not outlive the load, even when the file couldn't be opened. A
    // caller that wants FlagAndContinue for later work has to set it again.
    EXPECT_EQ(door.s.failureMode, FailureMode::GeneralError) << c.what;
    EXPECT_FALSE(door.s.readErrorFlag) << c.what;
  }
}

// Watches how the door reads: how many Read calls, and the failure mode in
// force while it reads.
class WatchedFiles : public platform::FileSystem {
 public:
  // The session is held as a reference to the caller's pointer because of the order of
  // construction: the Platform needs this object, and the Session needs the Platform. The caller
  // fills in the pointer once the Session exists, and must do so before the first Read, which
  // follows it without a check.
  WatchedFiles(platform::FileSystem& inner, const Session*& session)
      : inner_(inner), session_(session) {}

  std::unique_ptr<platform::TextReader> OpenText(std::string_view path) override {
    return inner_.OpenText(path);
  }
  // A failed open is handed on as null and isn't counted, so the door sees the same failure as
  // without the watcher.
  std::unique_ptr<platform::ByteFile> OpenBytes(std::string_view path, bool writable) override {
    auto file = inner_.OpenBytes(path, writable);
    if (!file) return nullptr;
    return std::make_unique<WatchedFile>(std::move(file), *this);
  }
  std::optional<std::uint64_t> FileLength(std::string_view path) override {
    return inner_.FileLength(path);
  }
  bool WriteTextFile(std::string_view path, std::string_view content) override {
    return inner_.WriteTextFile(path, content);
  }
  bool Remove(std::string_view path) override { return inner_.Remove(path); }
  bool IsDirectory(std::string_view path) override { return inner_.IsDirectory(path); }
  bool Exists(std::string_view path) override { return inner_.Exists(path); }
  void CloseAll() override { inner_.CloseAll(); }

  int reads = 0;
  // Raised when a wrapped file is built and lowered when it is destroyed, so 0 after a load means
  // that no file object is still held.
  int open = 0;
  bool stamps = true;  // false: the files' stamps are not to be had
  std::vector<FailureMode> modesWhileReading;

 private:
  class WatchedFile : public platform::ByteFile {
   public:
    WatchedFile(std::unique_ptr<platform::ByteFile> inner, WatchedFiles& owner)
        : inner_(std::move(inner)), owner_(owner) {
      ++owner_.open;
    }
    ~WatchedFile() override { --owner_.open; }
    std::size_t Read(std::uint8_t* buffer, std::size_t count) override {
      ++owner_.reads;
      // The mode is noted at the moment of each read. Looking at the session after the load would
      // show just the mode it was put back to.
      owner_.modesWhileReading.push_back(owner_.session_->failureMode);
      return inner_->Read(buffer, count);
    }
    bool Write(const std::uint8_t* bytes, std::size_t count) override {
      return inner_->Write(bytes, count);
    }
    bool Seek(std::uint64_t offset) override { return inner_->Seek(offset); }
    bool AtEnd() override { return inner_->AtEnd(); }
    std::optional<std::uint64_t> Length() override { return inner_->Length(); }
    // An empty stamp stands for a file system that can't tell whether a file has changed.
    std::optional<platform::FileStamp> Stamp() override {
      return owner_.stamps ? inner_->Stamp() : std::nullopt;
    }

   private:
    std::unique_ptr<platform::ByteFile> inner_;
    WatchedFiles& owner_;
  };

  platform::FileSystem& inner_;
  const Session*& session_;
};

// 150 records of 253 bytes are 37950 bytes, so six reads must average over 6300 bytes each.
// Reading record by record would take at least 150 calls.
TEST(LoadAreaTable, ReadsInLargeBlocksUnderFlagAndContinueAndCloses) {
  fake::FakeMachine m;
  const Session* current = nullptr;
  WatchedFiles files(m.files, current);
  // The watcher takes the first place and the fake's own files the second, so file access through
  // the second is not counted.
  platform::Platform machine{files,   m.files, m.line,   m.screen, m.keyboard,
                             m.clock, m.shell, m.memory, m.beeper, m.log};
  Session s(machine);
  current = &s;
  s.config.systemDir = "C:\\BBS";
  areas::SizeTables(s);
  m.files.Put(kAreaFile, FlsearchFile(OpenAreas(150)));

  areas::LoadAreaTable(s);
  EXPECT_EQ(s.areas.count, 150);
  EXPECT_LE(files.reads, 6) << "150 records should take a few large reads";
  EXPECT_EQ(files.open, 0) << "the file is closed at the end";
  ASSERT_FALSE(files.modesWhileReading.empty());
  for (FailureMode mode : files.modesWhileReading) EXPECT_EQ(mode, FailureMode::FlagAndContinue);
  EXPECT_EQ(s.failureMode, FailureMode::GeneralError);
}

// The table is kept while FLSEARCH.BBS keeps its stamp: a second load reads
// nothing and gives the same table; a change of the same size, another
// count, or a file whose stamp cannot be had is read again.
TEST(LoadAreaTable, AnUnchangedFileIsNotReadAgain) {
  fake::FakeMachine m;
  const Session* current = nullptr;
  WatchedFiles files(m.files, current);
  platform::Platform machine{files,   m.files, m.line,   m.screen, m.keyboard,
                             m.clock, m.shell, m.memory, m.beeper, m.log};
  Session s(machine);
  current = &s;
  s.config.systemDir = "C:\\BBS";
  areas::SizeTables(s);
  m.files.Put(kAreaFile, FlsearchFile(OpenAreas(150)));
  areas::LoadAreaTable(s);
  ASSERT_EQ(s.areas.count, 150);
  const int firstReads = files.reads;

  // With the count wiped, skipping the read is not enough: the load has to restore the count of
  // 150 from what it remembers of the file.
  s.areas.count = 0;  // what a failed or other load would leave
  areas::LoadAreaTable(s);
  EXPECT_EQ(files.reads, firstReads);
  EXPECT_EQ(s.areas.count, 150);
  EXPECT_EQ(s.areas.Area(150).name, "Area 150");
  EXPECT_EQ(files.open, 0);
  EXPECT_EQ(s.failureMode, FailureMode::GeneralError);

  std::vector<AreaRecord> renamed = OpenAreas(150);
  // The new name is as long as the old one and the file keeps its size, so a check of the length
  // alone would miss this change.
  renamed[149].name = "Area 15X";
  m.files.Put(kAreaFile, FlsearchFile(renamed));
  areas::LoadAreaTable(s);
  EXPECT_GT(files.reads, firstReads);
  EXPECT_EQ(s.areas.Area(150).name, "Area 15X");

  m.files.Put(kAreaFile, FlsearchFile(OpenAreas(7)));
  areas::LoadAreaTable(s);
  EXPECT_EQ(s.areas.count, 7);

  files.stamps = false;
  // Without a stamp there is nothing to compare, so both loads must go to the file: at least one
  // read each, hence the two.
  const int before = files.reads;
  areas::LoadAreaTable(s);
  areas::LoadAreaTable(s);
  EXPECT_GE(files.reads, before + 2);
  EXPECT_EQ(s.areas.count, 7);

  // A new start sizes the tables again and forgets the file.
  files.stamps = true;
  areas::LoadAreaTable(s);
  areas::SizeTables(s);
  // The load before SizeTables had a stamp again and could be remembered. Counting from here shows
  // that SizeTables is what makes the next load read the same, unchanged file.
  const int sized = files.reads;
  areas::LoadAreaTable(s);
  EXPECT_GT(files.reads, sized);
  EXPECT_EQ(s.areas.count, 7);
}

// ---- access rule ------------------------------------------------------------

struct AccessCase {
  const char* what;
  std::uint16_t areaSecurity;
  std::array<std::uint8_t, 4> areaFlags;
  std::uint16_t callerSecurity;
  std::array<std::uint8_t, 4> callerFlags;
  bool accessible;
};

class AccessRuleTest : public ::testing::TestWithParam<AccessCase> {};

// The area's level must not be above the caller's, and in each of the four sets the caller must
// hold all the bits the area asks for. An area asking for 0x05 refuses a caller with 0x01, who
// lacks flag 3, and admits one with 0x85. The area goes through the file and the loader first, so
// its level and flags are tested as stored.
TEST_P(AccessRuleTest, SecurityNotAboveTheCallersAndEveryRequiredFlagHeld) {
  const AccessCase& c = GetParam();
  AreaDoor door;
  door.PutAreas({{.name = "A", .path = "C:\\A", .security = c.areaSecurity, .flags = c.areaFlags}});
  areas::LoadAreaTable(door.s);
  ASSERT_EQ(door.s.areas.count, 1);
  door.s.caller.securityLevel = c.callerSecurity;
  door.s.caller.userFlags.bits = c.callerFlags;
  EXPECT_EQ(areas::AreaAccessible(door.s.areas.Area(1), door.s.caller), c.accessible);
}

// Levels use the full unsigned 16-bit range. Taken as signed, 40000 would be -25536 and an area at
// that level would open to a caller at 30000.
INSTANTIATE_TEST_SUITE_P(
    Rule, AccessRuleTest,
    ::testing::Values(
        AccessCase{"openAreaLowestCaller", 0, {}, 0, {}, true},
        AccessCase{"equalLevels", 100, {}, 100, {}, true},
        AccessCase{"areaAboveCaller", 101, {}, 100, {}, false},
        AccessCase{"level10000", 10000, {}, 9999, {}, false},
        AccessCase{"unsignedAbove32767", 40000, {}, 30000, {}, false},
        AccessCase{"unsignedCallerAbove32767", 30000, {}, 40000, {}, true},
        AccessCase{"max65535Refused", 65535, {}, 65534, {}, false},
        AccessCase{"max65535Admitted", 65535, {}, 65535, {}, true},
        AccessCase{"flags1And3HoldingOnly1", 0, {0x05, 0, 0, 0}, 100, {0x01, 0, 0, 0}, false},
        AccessCase{"flags1And3Holding1_3_8", 0, {0x05, 0, 0, 0}, 100, {0x85, 0, 0, 0}, true},
        AccessCase{"flagInWrongSet", 0, {0, 0, 0, 0x80}, 100, {0x80, 0, 0, 0}, false},
        AccessCase{"flagInSet4Held", 0, {0, 0, 0, 0x80}, 100, {0, 0, 0, 0x80}, true},
        AccessCase{"extraCallerFlagsNoEffect", 0, {}, 100, {0xFF, 0xFF, 0xFF, 0xFF}, true},
        AccessCase{"flagsHeldButLevelLow", 200, {0x01, 0, 0, 0}, 100, {0x01, 0, 0, 0}, false}),
    [](const auto& info) { return std::string(info.param.what); });

}  // namespace
}  // namespace taviron::testing
