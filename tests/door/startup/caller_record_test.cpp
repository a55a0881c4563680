// EXITINFO.BBS: the fields read at start-up, the records that stop short or
// hold lengths out of range, and the counters written back in place.
#include "door/startup/caller_record.h"

#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>

#include "tests/support/bbs_fixtures.h"

namespace taviron::startup {
namespace {

using fixtures::CallerFields;
namespace x = fixtures::exitinfo;

// The session works on the machine's platform, so the machine must outlive it. The directory
// matches the path under which the tests store the record, and the mode is one that raises, so a
// failed read shows as an exception.
Session MakeSession(fake::FakeMachine& m) {
  Session session(m.platform);
  session.config.systemDir = "C:\\BBS";
  session.failureMode = FailureMode::CallerRecordError;
  return session;
}

struct ReadCase {
  const char* name;
  // A function rather than a string, so the record is built when its test runs and not while the
  // static table is being set up.
  std::function<std::string()> image;
  std::function<void(const Session&)> check;  // empty: the read fails
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in place of the raw
// bytes of the struct.
void PrintTo(const ReadCase& c, std::ostream* os) {
  *os << c.name;
}

// Builds a well-formed record and then overwrites one byte, which allows contents the fields
// cannot express, such as a name length of 255. The offset must lie inside the record, because the
// index is not checked.
std::string Patched(CallerFields fields, std::size_t offset, std::uint8_t byte) {
  std::string image = fixtures::ExitInfoBytes(fields);
  image[offset] = static_cast<char>(byte);
  return image;
}

// The chat wish and the limit of 750 are set so that a test can tell how far the reading got in a
// record of the given length.
CallerFields OfLength(std::size_t length) {
  CallerFields fields;
  fields.chatWish = 1;
  fields.dailyLimitKB = 750;
  fields.length = length;
  return fields;
}

class ReadCallerRecordTest : public ::testing::TestWithParam<ReadCase> {};

TEST_P(ReadCallerRecordTest, DecodesOrFails) {
  const ReadCase& c = GetParam();
  fake::FakeMachine m;
  m.files.Put(fixtures::kExitInfoPath, c.image());
  Session session = MakeSession(m);
  // A case without a check expects the read to raise the mode set in MakeSession. FAIL leaves the
  // test at once, so a read that succeeds by mistake is reported here.
  if (!c.check) {
    try {
      ReadCallerRecord(session);
      FAIL() << "the read did not fail";
    } catch (const FailureRaised& failure) {
      EXPECT_EQ(failure.mode, FailureMode::CallerRecordError);
    }
    return;
  }
  ReadCallerRecord(session);
  c.check(session);
}

// The cases sit on the edges of each field. A name may have up to 35 characters and a city up to
// 25, and one more fails the read instead of being cut. Attribute value 8 alone means ANSI, while
// 247, the other seven bits together, does not. For the chat wish just the value 1 counts as yes,
// so 2 and 255 read as no.
const ReadCase kReadCases[] = {
    {"AllFields",
     [] {
       CallerFields f;
       f.userName = "Jane Doe";
       f.city = "Springfield";
       // One bit in each of the four flag bytes: bit value 1 is flag 1, 2 is flag 2, 4 is flag 3
       // and 128 is flag 8. The checks below therefore notice swapped bytes as well as a reversed
       // bit order.
       f.flags = {1, 2, 4, 128};
       f.securityLevel = 4690;
       f.uploads = 11;
       f.downloads = 22;
       f.uploadKB = 333;
       f.downloadKB = 444;
       f.todayDownloadKB = 555;
       f.dailyLimitKB = 65535;
       return fixtures::ExitInfoBytes(f);
     },
     [](const Session& s) {
       const CallerRecord& c = s.caller;
       EXPECT_EQ(c.userName, "Jane Doe");
       EXPECT_EQ(c.city, "Springfield");
       EXPECT_TRUE(c.ansiGraphics);
       EXPECT_TRUE(c.userFlags.Has(1, 1));
       EXPECT_TRUE(c.userFlags.Has(2, 2));
       EXPECT_TRUE(c.userFlags.Has(3, 3));
       EXPECT_TRUE(c.userFlags.Has(4, 8));
       EXPECT_FALSE(c.userFlags.Has(4, 7));
       EXPECT_EQ(c.securityLevel, 4690);
       EXPECT_EQ(c.uploads, 11);
       EXPECT_EQ(c.downloads, 22);
       EXPECT_EQ(c.uploadKB, 333);
       EXPECT_EQ(c.downloadKB, 444);
       // Exact comparison is fine here, since a float holds each whole number up to 65535 without
       // rounding.
       EXPECT_EQ(c.todayDownloadKB, 555.0f);
       EXPECT_EQ(c.dailyLimitKB, 65535.0f);
       EXPECT_FALSE(s.wantsChat);
     }},
    {"NameLength0", [] { return Patched({}, x::kNameLength, 0); },
     [](const Session& s) { EXPECT_EQ(s.caller.userName, ""); }},
    {"NameLength35",
     [] {
       CallerFields f;
       // The longest name allowed; the different last letter shows that character 35 is read too.
       f.userName = std::string(34, 'n') + "Z";
       return fixtures::ExitInfoBytes(f);
     },
     [](const Session& s) { EXPECT_EQ(s.caller.userName, std::string(34, 'n') + "Z"); }},
    {"NameLength36Fails", [] { return Patched({}, x::kNameLength, 36); }, nullptr},
    {"NameLength255Fails", [] { return Patched({}, x::kNameLength, 255); }, nullptr},
    {"NameTakesOnlyItsLength",
     [] {
       CallerFields f;
       // Much shorter than the field, so the name must end where its length byte says and not at
       // the field's width.
       f.userName = "Al";
       return fixtures::ExitInfoBytes(f);
     },
     [](const Session& s) { EXPECT_EQ(s.caller.userName, "Al"); }},
    {"CityLength25",
     [] {
       CallerFields f;
       // The same edge for the city: 24 letters and a different one in position 25.
       f.city = std::string(24, 'c') + "Y";
       return fixtures::ExitInfoBytes(f);
     },
     [](const Session& s) { EXPECT_EQ(s.caller.city, std::string(24, 'c') + "Y"); }},
    {"CityLength26Fails", [] { return Patched({}, x::kCityLength, 26); }, nullptr},
    {"Attribute8IsAnsi", [] { return Patched({}, x::kAttributes, 8); },
     [](const Session& s) { EXPECT_TRUE(s.caller.ansiGraphics); }},
    {"Attribute247IsNoAnsi", [] { return Patched({}, x::kAttributes, 247); },
     [](const Session& s) { EXPECT_FALSE(s.caller.ansiGraphics); }},
    {"FlagByte129", [] { return Patched({}, x::kFlags + 1, 129); },
     [](const Session& s) {
       // 129 is 128 + 1, so flags 8 and 1 are set. The byte patched is the second one, and the
       // sets on either side of it must stay clear.
       for (int flag = 1; flag <= 8; ++flag) {
         EXPECT_EQ(s.caller.userFlags.Has(2, flag), flag == 1 || flag == 8) << "flag " << flag;
         EXPECT_FALSE(s.caller.userFlags.Has(1, flag));
         EXPECT_FALSE(s.caller.userFlags.Has(3, flag));
       }
     }},
    {"Security5212Hex",
     [] {
       // The low byte comes first: 0x52 followed by 0x12 is 0x1252, or 4690. Read the other way
       // round it would be 0x5212, or 21010.
       std::string image = Patched({}, x::kSecurity, 0x52);
       image[x::kSecurity + 1] = 0x12;
       return image;
     },
     [](const Session& s) { EXPECT_EQ(s.caller.securityLevel, 4690); }},
    {"UploadsFFFF",
     [] {
       // Both bytes are FF, which a signed reading would turn into -1.
       std::string image = Patched({}, x::kUploads, 0xFF);
       image[x::kUploads + 1] = static_cast<char>(0xFF);
       return image;
     },
     [](const Session& s) { EXPECT_EQ(s.caller.uploads, 65535); }},
    {"ChatWish1", [] { return Patched({}, x::kChatWish, 1); },
     [](const Session& s) { EXPECT_TRUE(s.wantsChat); }},
    {"ChatWish0", [] { return Patched({}, x::kChatWish, 0); },
     [](const Session& s) { EXPECT_FALSE(s.wantsChat); }},
    {"ChatWish2", [] { return Patched({}, x::kChatWish, 2); },
     [](const Session& s) { EXPECT_FALSE(s.wantsChat); }},
    {"ChatWish255", [] { return Patched({}, x::kChatWish, 255); },
     [](const Session& s) { EXPECT_FALSE(s.wantsChat); }},
    {"File454BytesReadCompletely", [] { return fixtures::ExitInfoBytes(OfLength(454)); },
     [](const Session& s) {
       // The chat wish is the last byte needed, at offset 453, so 454 bytes are just enough for a
       // complete read.
       EXPECT_TRUE(s.wantsChat);
       EXPECT_EQ(s.caller.dailyLimitKB, 750.0f);
     }},
    {"File453BytesHasNoChatWish", [] { return fixtures::ExitInfoBytes(OfLength(453)); },
     [](const Session& s) {
       // The record was built with a chat wish of 1, so false here means that the byte is absent.
       // Its absence alone is tolerated: the limit just before it is still read, and with one byte
       // less the read fails.
       EXPECT_FALSE(s.wantsChat);
       EXPECT_EQ(s.caller.dailyLimitKB, 750.0f);
     }},
    {"File452BytesFails", [] { return fixtures::ExitInfoBytes(OfLength(452)); }, nullptr},
    {"File451BytesFails", [] { return fixtures::ExitInfoBytes(OfLength(451)); }, nullptr},
    {"FileEndingInTheCountersFails", [] { return fixtures::ExitInfoBytes(OfLength(380)); },
     nullptr},
    {"FileEndingBeforeTheAttributeFails", [] { return fixtures::ExitInfoBytes(OfLength(360)); },
     nullptr},
    {"FileEndingInTheNameFails", [] { return fixtures::ExitInfoBytes(OfLength(250)); }, nullptr},
    {"FileEndingBeforeTheNameFails", [] { return fixtures::ExitInfoBytes(OfLength(200)); },
     nullptr},
    {"EmptyFileFails", [] { return std::string(); }, nullptr},
    {"LongFile",
     [] {
       // Longer than 65535 bytes, so a size held in 16 bits would wrap; the bytes after the chat
       // wish have no effect.
       CallerFields f = OfLength(70000);
       f.userName = "Long";
       return fixtures::ExitInfoBytes(f);
     },
     [](const Session& s) {
       EXPECT_EQ(s.caller.userName, "Long");
       EXPECT_TRUE(s.wantsChat);
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadCallerRecordTest, ::testing::ValuesIn(kReadCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ReadCallerRecord, MissingFileOrDirectoryFails) {
  fake::FakeMachine m;
  fixtures::PutExitInfo(m);
  // The record does exist in C:\BBS. The second directory lies below that one, which shows that
  // the read does not fall back to the parent directory.
  for (const char* dir : {"C:\\NOBBS", "C:\\BBS\\SUB"}) {
    Session session = MakeSession(m);
    session.config.systemDir = dir;
    EXPECT_THROW(ReadCallerRecord(session), FailureRaised) << dir;
  }
}

TEST(ReadCallerRecord, EmptySystemDirLooksInTheRoot) {
  fake::FakeMachine m;
  CallerFields fields;
  fields.userName = "Root";
  // With an empty directory the separator is still put before the file name, which makes this a
  // path in the root.
  m.files.Put("\\EXITINFO.BBS", fixtures::ExitInfoBytes(fields));
  Session session = MakeSession(m);
  session.config.systemDir = "";
  ReadCallerRecord(session);
  EXPECT_EQ(session.caller.userName, "Root");
}

TEST(WriteCallerCounters, AfterAReadLeavesTheFileUnchanged) {
  fake::FakeMachine m;
  CallerFields fields;
  // In hexadecimal these are FFFF, 0100, 00FF and 1234. The last three change when their bytes are
  // swapped, so a read and a write that disagree on the byte order would alter the file.
  fields.uploads = 65535;
  fields.downloads = 256;
  fields.uploadKB = 255;
  fields.downloadKB = 4660;
  const std::string original = fixtures::ExitInfoBytes(fields);
  m.files.Put(fixtures::kExitInfoPath, original);
  Session session = MakeSession(m);
  ReadCallerRecord(session);
  WriteCallerCounters(session);
  EXPECT_EQ(m.files.Get(fixtures::kExitInfoPath), original);
}

TEST(WriteCallerCounters, WritesTheFourCountersAndNothingElse) {
  fake::FakeMachine m;
  const std::string original = fixtures::ExitInfoBytes();
  m.files.Put(fixtures::kExitInfoPath, original);
  Session session = MakeSession(m);
  ReadCallerRecord(session);
  // 300 is 1 * 256 + 44, so byte 377 must become 44 and byte 378 must become 1.
  session.caller.uploads = 300;
  session.caller.downloads = 1;
  session.caller.uploadKB = 65535;
  session.caller.downloadKB = 512;
  // Fields that are never written back keep the file's values.
  session.caller.securityLevel = 9999;
  session.caller.todayDownloadKB = 12345;
  // Under this mode a failed write would not throw, so the flag is checked at the end instead.
  session.failureMode = FailureMode::FlagAndContinue;
  WriteCallerCounters(session);

  const std::string written = *m.files.Get(fixtures::kExitInfoPath);
  // The loop below indexes both strings with the same offset, so the sizes have to agree before it
  // starts.
  ASSERT_EQ(written.size(), original.size());
  EXPECT_EQ(static_cast<std::uint8_t>(written[377]), 44);
  EXPECT_EQ(static_cast<std::uint8_t>(written[378]), 1);
  EXPECT_EQ(fixtures::GetWord(written, x::kDownloads), 1);
  EXPECT_EQ(fixtures::GetWord(written, x::kUploadKB), 65535);
  EXPECT_EQ(fixtures::GetWord(written, x::kDownloadKB), 512);
  for (std::size_t i = 0; i < original.size(); ++i) {
    // Four counters of two bytes each occupy offsets 377 to 384; all other bytes must equal the
    // original, the security level and today's kilobytes included.
    if (i >= 377 && i <= 384) continue;
    ASSERT_EQ(written[i], original[i]) << "offset " << i;
  }
  EXPECT_FALSE(session.readErrorFlag);
}

// A record cut after start-up: shorter than the end of the counters it keeps
// every byte and its length; exactly that long it takes the counters.
TEST(WriteCallerCounters, ARecordCutShortIsNotExtended) {
  struct Cut {
    // The number of bytes kept, which is also the offset of the first byte missing.
    std::size_t length;
    bool written;
  };
  // The last counter byte is at offset 384, so 385 is the shortest record that takes the counters.
  // With 380 or 384 bytes some of the counters would still fit, yet none is written.
  for (const Cut cut : {Cut{0, false}, Cut{100, false}, Cut{377, false}, Cut{380, false},
                        Cut{384, false}, Cut{385, true}}) {
    SCOPED_TRACE(cut.length);
    fake::FakeMachine m;
    m.files.Put(fixtures::kExitInfoPath, fixtures::ExitInfoBytes());
    Session session = MakeSession(m);
    // Read while the record is still whole; the shortened one replaces it afterwards, as if it had
    // been cut during the session.
    ReadCallerRecord(session);
    const std::string cutRecord = fixtures::ExitInfoBytes().substr(0, cut.length);
    m.files.Put(fixtures::kExitInfoPath, cutRecord);
    session.caller.downloads = 777;
    session.failureMode = FailureMode::GeneralError;  // a failure would throw
    WriteCallerCounters(session);
    const std::string after = *m.files.Get(fixtures::kExitInfoPath);
    ASSERT_EQ(after.size(), cut.length);
    if (cut.written) {
      EXPECT_EQ(fixtures::GetWord(after, x::kDownloads), 777);
      // Just the part before the counters is compared, because the eight bytes after it may have
      // changed.
      EXPECT_EQ(after.substr(0, 377), cutRecord.substr(0, 377));
    } else {
      EXPECT_EQ(after, cutRecord);
    }
    // The session keeps its own count whether or not the record could take it.
    EXPECT_EQ(session.caller.downloads, 777);
    EXPECT_FALSE(session.readErrorFlag);
  }
}

TEST(WriteCallerCounters, MissingFileFailsUnderTheModeInForce) {
  fake::FakeMachine m;
  Session session = MakeSession(m);
  session.failureMode = FailureMode::FlagAndContinue;
  // There is no record to open, so the failure sets the flag and the call returns. The file must
  // not be created on the way.
  WriteCallerCounters(session);
  EXPECT_TRUE(session.readErrorFlag);
  EXPECT_FALSE(m.files.Exists(fixtures::kExitInfoPath));

  // The same session and the same missing file: the mode alone decides whether the call returns or
  // throws, and the exception carries the mode in force at that moment.
  session.failureMode = FailureMode::GeneralError;
  try {
    WriteCallerCounters(session);
    FAIL() << "no failure";
  } catch (const FailureRaised& failure) {
    EXPECT_EQ(failure.mode, FailureMode::GeneralError);
  }
}

}  // namespace
}  // namespace taviron::startup
