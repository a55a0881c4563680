// The sample BBS that taviron-sample writes, read back at the offsets and in
// the line formats the BBS's files have, and its DOS paths resolved as the
// door resolves them from its directory.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "layers/platform/dos_path.h"
#include "tests/support/e2e/line_session.h"
#include "tests/support/e2e/sample_bbs.h"

namespace taviron::e2e {
namespace {

namespace fs = std::filesystem;

// Checks the files of a freshly written sample BBS as raw bytes and text, so a mistake in a layout
// shows up without the door running. Each test builds its own SampleBbs and reads from it; Byte,
// Word and Counted decode binary records at fixed offsets, while DosLines splits the text files.
// DOS paths found in those files go through DosPathResolver, started from the door's directory.
// One test also starts the door, to see that a node number other than 1 reaches its status line.
// Reading past the end of a file throws from at(), which fails the test.
unsigned Byte(const std::string& bytes, std::size_t offset) {
  return static_cast<unsigned char>(bytes.at(offset));
}

// Low byte first: the bytes 34 12 (hex) give 0x1234. The ZIP test joins two such words for a
// 32-bit value.
unsigned Word(const std::string& bytes, std::size_t offset) {
  return Byte(bytes, offset) | (Byte(bytes, offset + 1) << 8);
}

// A length byte and the text after it.
std::string Counted(const std::string& bytes, std::size_t offset) {
  // substr cuts the text short without an error when the length byte points past the end, so the
  // tests compare that byte with the field's width separately.
  return bytes.substr(offset + 1, Byte(bytes, offset));
}

// The lines of a DOS text file, each checked for its CR LF.
std::vector<std::string> DosLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  // getline removes the LF and leaves the CR: "60\r\n" arrives as "60\r" and is stored as "60". A
  // closing CR LF adds no empty line at the end.
  for (std::string line; std::getline(in, line);) {
    EXPECT_TRUE(!line.empty() && line.back() == '\r') << "no CR LF after: " << line;
    // The expectation above does not stop the loop, so the test is repeated here: pop_back on an
    // empty string is undefined.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::size_t PlainFiles(const fs::path& directory) {
  std::size_t count = 0;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory)) {
    // Adds 0 or 1 per entry; subdirectories are neither counted nor searched.
    count += entry.is_regular_file();
  }
  return count;
}

bool Inside(const fs::path& path, const fs::path& root) {
  const std::string resolved = fs::weakly_canonical(path).string();
  // The closing slash keeps a sibling out: with root /x/c, the path /x/c2/file does not match
  // "/x/c/". Both sides are canonical first, so symbolic links and ".." cannot fake a match.
  const std::string base = fs::canonical(root).string() + "/";
  return resolved.compare(0, base.size(), base) == 0;
}

TEST(Sample, ConfigurationReachesTheBbsThroughDriveC) {
  SampleBbs bbs(SampleBbs::Mode::Local);
  std::vector<std::string> values;
  int comments = 0;
  for (const std::string& line : DosLines(FileBytes(bbs.Door() / "TAVIRON.CFG"))) {
    // Values are known by their position, so an empty line still takes its place among the nine;
    // just the lines that begin with a semicolon are skipped.
    if (!line.empty() && line[0] == ';') {
      ++comments;
    } else {
      values.push_back(line);
    }
  }
  // Fatal, because the fixed indexes up to 8 below would otherwise run off the vector.
  ASSERT_EQ(values.size(), 9u);
  EXPECT_GT(comments, 0);
  EXPECT_FALSE(values[0].empty());
  // File names are appended directly to a directory value, as with BIMODEM below, so the backslash
  // has to be there already.
  for (int i : {2, 3, 4}) EXPECT_EQ(values[i].back(), '\\') << values[i];
  EXPECT_EQ(values[6], "1");
  EXPECT_EQ(values[7], "08:00");
  EXPECT_EQ(values[8], "22:00");

  const platform::DosPathResolver resolver(bbs.Door().string());
  const fs::path systemDir = resolver.Resolve(values[2]);
  for (const char* file : {"EXITINFO.BBS", "DORINFO1.DEF", "FLSEARCH.BBS", "LIMITS.BBS"}) {
    EXPECT_TRUE(fs::is_regular_file(systemDir / file)) << file;
  }
  EXPECT_TRUE(fs::is_directory(resolver.Resolve(values[3])));
  const fs::path program = resolver.Resolve(values[4] + "BIMODEM");
  EXPECT_TRUE(fs::is_regular_file(program));
  // The program must be startable as well as present, hence the check of the owner's execute bit.
  EXPECT_NE(fs::status(program).permissions() & fs::perms::owner_exec, fs::perms::none);
  EXPECT_TRUE(fs::is_regular_file(resolver.Resolve(values[5])));
  EXPECT_TRUE(fs::is_directory(resolver.Resolve("C:\\BBS\\UPLOADS")));
  for (int i : {2, 3, 5}) EXPECT_TRUE(Inside(resolver.Resolve(values[i]), bbs.DriveC())) << i;
}

// Another node's sample: its number on line 7, its drop file named by it,
// and the door started there finds it and shows the node on its status line.
TEST(Sample, ANodesSampleIsThatNodesDirectory) {
  SampleBbs bbs(SampleBbs::Mode::Remote, 3);
  std::vector<std::string> values;
  for (const std::string& line : DosLines(FileBytes(bbs.Door() / "TAVIRON.CFG"))) {
    if (line.empty() || line[0] != ';') values.push_back(line);
  }
  ASSERT_EQ(values.size(), 9u);
  EXPECT_EQ(values[6], "3");
  EXPECT_FALSE(bbs.Read("BBS/DORINFO3.DEF").empty());
  // Shows that the node number replaces the 1 in the name, and that node 1's file is not written
  // beside it.
  EXPECT_FALSE(fs::exists(bbs.DriveC() / "BBS/DORINFO1.DEF"));

  LineSession session(bbs, true);
  ASSERT_TRUE(session.WaitForCaller("Return to BBS")) << session.Caller().Screen().Dump();
  const auto nodeShown = [&] { return session.Local().Text(25, 1, 7) == "Node: 3"; };
  // F1 changes what the status line shows. The text is looked at before each press, so no key is
  // sent once the node is visible; each of up to four presses gets two seconds to take effect.
  for (int press = 0; press < 4 && !nodeShown(); ++press) {
    session.TypeLocal(kLocalF1);
    session.WaitUntil(nodeShown, std::chrono::milliseconds(2000));
  }
  EXPECT_TRUE(nodeShown()) << session.Local().Dump();
}

TEST(Sample, CallerRecordIsAnAnsiCallerWithFlagsAndALevel) {
  SampleBbs bbs(SampleBbs::Mode::Local);
  const std::string record = bbs.Read("BBS/EXITINFO.BBS");
  // The last word read below starts at offset 451, so this size covers every offset used.
  ASSERT_GE(record.size(), 454u);
  EXPECT_LE(Byte(record, 241), 35u);
  EXPECT_LE(Byte(record, 277), 25u);
  EXPECT_FALSE(Counted(record, 241).empty());
  EXPECT_NE(Byte(record, 360) & 8, 0u) << "ANSI graphics";
  // One flag set in any of the four bytes is enough. The area test compares these same bytes with
  // the flags an area requires.
  EXPECT_NE(Byte(record, 361) | Byte(record, 362) | Byte(record, 363) | Byte(record, 364), 0u);
  EXPECT_GT(Word(record, 373), 0u);
  EXPECT_LT(Word(record, 385), Word(record, 451)) << "today's downloads below the daily limit";
}

TEST(Sample, AreasIncludeRefusedOnesAndAThirtyFilePage) {
  SampleBbs bbs(SampleBbs::Mode::Local);
  const std::string caller = bbs.Read("BBS/EXITINFO.BBS");
  const std::string areas = bbs.Read("BBS/FLSEARCH.BBS");
  ASSERT_FALSE(areas.empty());
  ASSERT_EQ(areas.size() % 253, 0u);
  const platform::DosPathResolver resolver(bbs.Door().string());
  int trailingBackslash = 0;
  int refusedByLevel = 0;
  int refusedByFlags = 0;
  int accessible = 0;
  std::size_t mostFiles = 0;
  for (std::size_t at = 0; at < areas.size(); at += 253) {
    const std::string record = areas.substr(at, 253);
    // A bad length byte would make the path below meaningless, so both are fatal. The first text
    // has offsets 0 to 60, its length byte included, and the path's length byte follows at 61.
    ASSERT_LE(Byte(record, 0), 60u);
    ASSERT_LE(Byte(record, 61), 79u);
    const std::string path = Counted(record, 61);
    SCOPED_TRACE(path);
    trailingBackslash += path.back() == '\\';
    const fs::path directory = resolver.Resolve(path);
    ASSERT_TRUE(fs::is_directory(directory));
    EXPECT_GT(PlainFiles(directory), 0u);
    bool flagsHeld = true;
    for (int set = 0; set < 4; ++set) {
      const unsigned required = Byte(record, 143 + set);
      // Leaves the required bits that the caller lacks. Required 5 against a caller's 4 leaves 1,
      // so the area is refused; against 7 it leaves 0. All four bytes must come out 0.
      flagsHeld = flagsHeld && (required & ~Byte(caller, 361 + set)) == 0;
    }
    const bool levelHeld = Word(record, 141) <= Word(caller, 373);
    // An area refused on both grounds counts in neither tally, so each tally proves that its own
    // reason is enough to refuse.
    refusedByLevel += !levelHeld && flagsHeld;
    refusedByFlags += levelHeld && !flagsHeld;
    if (levelHeld && flagsHeld) {
      ++accessible;
      // Taken over accessible areas alone, since a full page in a refused area would be no use to
      // this caller.
      mostFiles = std::max(mostFiles, PlainFiles(directory));
    }
  }
  EXPECT_GE(trailingBackslash, 1);
  EXPECT_GE(refusedByLevel, 1);
  EXPECT_GE(refusedByFlags, 1);
  EXPECT_GE(accessible, 3);
  EXPECT_GE(mostFiles, 30u);
}

// CRC-32 bit by bit, independent of the writer's table.
std::uint32_t Crc32(const std::string& data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char byte : data) {
    crc ^= byte;
    // 0u - (crc & 1) is all ones when the low bit is set and 0 otherwise, so the polynomial is
    // applied exactly when a 1 is shifted out.
    for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

TEST(Sample, ArchivesAreZipFilesWithIntactEntries) {
  SampleBbs bbs(SampleBbs::Mode::Local);
  int archives = 0;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(bbs.DriveC())) {
    if (entry.path().extension() != ".ZIP") continue;
    SCOPED_TRACE(entry.path().string());
    ++archives;
    const std::string zip = FileBytes(entry.path());
    ASSERT_GE(zip.size(), 22u);
    // The end record is 22 bytes long when the archive has no comment, so it is looked for at
    // exactly that distance from the end.
    const std::size_t end = zip.size() - 22;
    ASSERT_EQ(Word(zip, end) | (Word(zip, end + 2) << 16), 0x06054B50u);
    const unsigned listed = Word(zip, end + 10);
    unsigned found = 0;
    std::size_t at = 0;
    // Walks the local headers from the front. The central directory that follows has another
    // second word in its signature, which ends the loop.
    while (Word(zip, at) == 0x4B50 && Word(zip, at + 2) == 0x0403) {
      const std::uint32_t crc = Word(zip, at + 14) | (Word(zip, at + 16) << 16);
      const std::size_t size = Word(zip, at + 18) | (Word(zip, at + 20) << 16);
      const std::size_t nameLength = Word(zip, at + 26);
      // A local header has 30 fixed bytes, then the name and the extra field. With a 10-character
      // name and no extra field at offset 0, the data starts at 40.
      const std::size_t dataAt = at + 30 + nameLength + Word(zip, at + 28);
      // ZIP keeps the CRC of the uncompressed data, so comparing it with the bytes as they lie in
      // the file expects entries stored without compression.
      EXPECT_EQ(Crc32(zip.substr(dataAt, size)), crc);
      EXPECT_GT(size, 0u);
      at = dataAt + size;
      ++found;
    }
    EXPECT_EQ(found, listed);
  }
  EXPECT_GE(archives, 30);
}

TEST(Sample, LimitsRecordsAscendByLevel) {
  SampleBbs bbs(SampleBbs::Mode::Local);
  const std::string limits = bbs.Read("BBS/LIMITS.BBS");
  ASSERT_FALSE(limits.empty());
  ASSERT_EQ(limits.size() % 73, 0u);
  // Starts at the second record and looks back one. The comparison is strict, so two records with
  // the same level fail.
  for (std::size_t at = 73; at < limits.size(); at += 73) {
    EXPECT_LT(Word(limits, at - 73), Word(limits, at));
  }
}

struct DropCase {
  SampleBbs::Mode mode;
  const char* port;
  const char* line;
};

void PrintTo(const DropCase& drop, std::ostream* out) {
  *out << drop.line;
}

class SampleDropFile : public ::testing::TestWithParam<DropCase> {};

// The mode decides what the drop file says: a local session has COM0 at 0 baud, a remote one COM1
// at 19200. Twelve lines are required first because the minutes are read from index 11.
TEST_P(SampleDropFile, NamesThePortSpeedAndMinutes) {
  SampleBbs bbs(GetParam().mode);
  const std::vector<std::string> lines = DosLines(bbs.Read("BBS/DORINFO1.DEF"));
  ASSERT_GE(lines.size(), 12u);
  EXPECT_EQ(lines[3], GetParam().port);
  EXPECT_EQ(lines[4], GetParam().line);
  EXPECT_EQ(lines[11], "60");
}

INSTANTIATE_TEST_SUITE_P(Sample, SampleDropFile,
                         ::testing::Values(DropCase{SampleBbs::Mode::Local, "COM0", "0 BAUD,N,8,1"},
                                           DropCase{SampleBbs::Mode::Remote, "COM1",
                                                    "19200 BAUD,N,8,1"}),
                         [](const ::testing::TestParamInfo<DropCase>& info) {
                           // Test names may hold only letters, digits and underscores, so the mode
                           // supplies them instead of the port line with its spaces and commas.
                           return info.param.mode == SampleBbs::Mode::Local ? "Local" : "Remote";
                         });

}  // namespace
}  // namespace taviron::e2e
