// The built taviron-areas: writing into the system directories, refusing a
// bad text without touching the files there, and --list giving the text back.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "layers/area_files/area_records.h"
#include "programs/taviron-areas/area_text.h"
#include "tests/support/temp_dir.h"

namespace taviron::areas_file {
namespace {

namespace fs = std::filesystem;

using fixtures::TempDir;

// Runs the built program through the shell and compares its exit status, its two output streams
// and the files it leaves with what the area library gives for the same text. Areas starts each
// run and returns an Outcome; Spill prepares the input files and Slurp reads results back as raw
// bytes, giving an empty string for a file that cannot be opened. Each test works in temporary
// directories of its own. The statuses expected are 0 for success, 1 for area data with problems
// and 2 for arguments or paths that cannot be used.
std::string Slurp(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// Replaces what the file held. The temporary stream closes at the end of the statement, so a
// program started next reads the complete bytes.
void Spill(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

struct Outcome {
  int status;
  std::string out, err;
};

// Runs the built program with `args` (already quoted for the shell).
Outcome Areas(const TempDir& dir, const std::string& args) {
  const char* build = std::getenv("TAVIRON_BUILD_DIR");
  if (build == nullptr) throw std::runtime_error("TAVIRON_BUILD_DIR is not set");
  // The shell empties both capture files at the start of each run, so an Outcome holds the output
  // of its own run only. They lie in the test's top directory, beside the test's input files.
  const fs::path out = dir.Path() / "stdout", err = dir.Path() / "stderr";
  const std::string command = "'" + std::string(build) + "/taviron-areas' " + args + " >'" +
                              out.string() + "' 2>'" + err.string() + "'";
  const int raw = std::system(command.c_str());
  // system returns a wait status, not the exit code: an exit with 1 must be unpacked by
  // WEXITSTATUS before it equals 1. Anything but a normal exit becomes -1, which matches no
  // expected status.
  return {WIFEXITED(raw) ? WEXITSTATUS(raw) : -1, Slurp(out), Slurp(err)};
}

// Single quotes keep spaces and other shell characters in the path literal; the path itself must
// not contain a single quote.
std::string Q(const fs::path& path) {
  return "'" + path.string() + "'";
}

// Two areas and two limits, the counts that the messages are checked for. The second area needs
// its quotes: its directory holds a space, and its name begins and ends with spaces that must
// survive, around characters outside ASCII.
constexpr char kText[] =
    "# board\n"
    "area 0 - C:\\FILES\\NEW New uploads\n"
    "area 20 A1,C7 \"C:\\ALL FILES\" \"  \xE2\x96\x93 Members \xE2\x96\x93  \"\n"
    "limits 0 0 0\n"
    "limits 20 4 5\n";

// With --door, an area whose directory the door would not find through the
// door directory's drive links is refused, and nothing is written.
TEST(AreasProgram, DoorDirectoriesRefuseAreasWhoseDirectoryIsMissing) {
  struct Case {
    const char* name;
    std::vector<std::string> made;  // directories made under drive C:
    bool check;                     // --check instead of writing
    int status;
    std::string error;  // the start of what standard error says, empty for nothing
  };
  const std::vector<Case> cases = {
      {"both there", {"FILES/NEW", "ALL FILES"}, false, 0, ""},
      {"one missing", {"FILES/NEW"}, false, 1, "area 2: the directory C:\\ALL FILES is "},
      {"one missing, checked only",
       {"ALL FILES"},
       true,
       1,
       "area 1: the directory C:\\FILES\\NEW is "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir("areas");
    fs::create_directories(dir.Path() / "door");
    fs::create_directories(dir.Path() / "c");
    // A relative link target is resolved from the directory that holds the link, so ../c seen from
    // door leads to the c directory beside it.
    fs::create_directory_symlink("../c", dir.Path() / "door" / "drive_c");
    for (const std::string& made : c.made) fs::create_directories(dir.Path() / "c" / made);
    fs::create_directories(dir.Path() / "sys");
    Spill(dir.Path() / "areas.txt", kText);
    const std::string text = Q(dir.Path() / "areas.txt");
    const Outcome run =
        Areas(dir, "--door " + Q(dir.Path() / "door") +
                       (c.check ? " --check " + text : " " + text + " " + Q(dir.Path() / "sys")));
    EXPECT_EQ(run.status, c.status) << run.err;
    if (c.error.empty()) {
      EXPECT_EQ(run.err, "");
    } else {
      // The message names the text file, the area's number and DOS directory, and then the place
      // searched under drive_c. Only this beginning is compared, because rfind with position 0
      // matches at the start of the string or not at all.
      const std::string expected = (dir.Path() / "areas.txt").string() + ": " + c.error +
                                   (dir.Path() / "door" / "drive_c").string();
      EXPECT_EQ(run.err.rfind(expected, 0), 0u) << run.err << "\nexpected: " << expected;
      EXPECT_NE(run.err.find("taviron-areas: nothing written\n"), std::string::npos) << run.err;
    }
    // The file may exist after a successful writing run only: of the three cases the first must
    // leave it, while the refused write and the refused check must not.
    EXPECT_EQ(fs::exists(dir.Path() / "sys" / "FLSEARCH.BBS"), c.status == 0 && !c.check);
  }
  // A door directory that does not exist is a wrong argument and gives 2, unlike a missing area
  // directory under a valid door, which gives 1.
  TempDir dir("areas");
  Spill(dir.Path() / "areas.txt", kText);
  EXPECT_EQ(
      Areas(dir, "--door " + Q(dir.Path() / "nosuch") + " --check " + Q(dir.Path() / "areas.txt"))
          .status,
      2);
}

TEST(AreasProgram, WritesBothFilesIntoEveryDirectoryAndListsThemBack) {
  TempDir dir("areas");
  fs::create_directories(dir.Path() / "node1");
  fs::create_directories(dir.Path() / "node2");
  Spill(dir.Path() / "areas.txt", kText);
  const Outcome write = Areas(dir, Q(dir.Path() / "areas.txt") + " " + Q(dir.Path() / "node1") +
                                       " " + Q(dir.Path() / "node2"));
  ASSERT_EQ(write.status, 0) << write.err;
  EXPECT_EQ(write.err, "");
  EXPECT_EQ(write.out, "wrote 2 areas and 2 limits into " + (dir.Path() / "node1").string() +
                           "\nwrote 2 areas and 2 limits into " + (dir.Path() / "node2").string() +
                           "\n");

  // The expected bytes come from the same parser and encoders the library offers, so this test
  // covers what the program does with files and leaves the record layout itself unproved.
  const AreaList list = ParseAreaText(kText).list;
  for (const char* node : {"node1", "node2"}) {
    EXPECT_EQ(Slurp(dir.Path() / node / "FLSEARCH.BBS"), EncodeAreas(list.areas)) << node;
    EXPECT_EQ(Slurp(dir.Path() / node / "LIMITS.BBS"), EncodeLimits(list.limits)) << node;
  }
  // Nothing is left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.Path() / "node1"), fs::directory_iterator()),
            2);

  const Outcome listed = Areas(dir, "--list " + Q(dir.Path() / "node1"));
  ASSERT_EQ(listed.status, 0) << listed.err;
  // The comparison is with the formatted list and not with kText, whose comment line and spacing
  // are not part of the parsed list.
  EXPECT_EQ(listed.out, FormatAreaText(list));
  // The listing, written again, gives the same bytes.
  Spill(dir.Path() / "listed.txt", listed.out);
  fs::create_directories(dir.Path() / "again");
  ASSERT_EQ(Areas(dir, Q(dir.Path() / "listed.txt") + " " + Q(dir.Path() / "again")).status, 0);
  EXPECT_EQ(Slurp(dir.Path() / "again" / "FLSEARCH.BBS"), EncodeAreas(list.areas));
  EXPECT_EQ(Slurp(dir.Path() / "again" / "LIMITS.BBS"), EncodeLimits(list.limits));
}

TEST(AreasProgram, ARefusedTextLeavesTheOldFilesAsTheyWere) {
  TempDir dir("areas");
  // These bytes need not be valid records; they only have to be recognisable if the program
  // replaces or shortens the files.
  Spill(dir.Path() / "FLSEARCH.BBS", "old areas");
  Spill(dir.Path() / "LIMITS.BBS", "old limits");
  Spill(dir.Path() / "bad.txt", "area 1 - C:\\OK fine\n\narea 1 Q1 C:\\X x\nlimits 1 1 999\n");
  const Outcome run = Areas(dir, Q(dir.Path() / "bad.txt") + " " + Q(dir.Path()));
  EXPECT_EQ(run.status, 1);
  const std::string file = (dir.Path() / "bad.txt").string();
  EXPECT_NE(run.err.find(file + ":3: the flag \"Q1\""), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(file + ":4: the file factor \"999\""), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("nothing written"), std::string::npos) << run.err;
  EXPECT_EQ(Slurp(dir.Path() / "FLSEARCH.BBS"), "old areas");
  EXPECT_EQ(Slurp(dir.Path() / "LIMITS.BBS"), "old limits");

  // --check reads the text only.
  EXPECT_EQ(Areas(dir, "--check " + Q(dir.Path() / "bad.txt")).status, 1);
  Spill(dir.Path() / "good.txt", kText);
  EXPECT_EQ(Areas(dir, "--check " + Q(dir.Path() / "good.txt")).status, 0);
  EXPECT_EQ(Slurp(dir.Path() / "FLSEARCH.BBS"), "old areas");
}

TEST(AreasProgram, ListReportsWhatTheDoorWouldNotReadAsWritten) {
  TempDir dir("areas");
  // A foreign file in lower case: one good record, one whose name holds an
  // escape, then a record cut short; limits falling.
  std::string areas = EncodeAreas({{"Good", "C:\\A", 0, {}}, {"Esc\x1B[2J", "C:\\B", 0, {}}});
  areas += std::string(10, '\0');
  // Neither name is in the capitals the program writes. On a case-sensitive file system it must
  // match them regardless of case, while its messages still use the capital names.
  Spill(dir.Path() / "flsearch.bbs", areas);
  Spill(dir.Path() / "Limits.Bbs", EncodeLimits({{20, 1, 1}, {10, 2, 2}}));
  const Outcome run = Areas(dir, "--list " + Q(dir.Path()));
  EXPECT_EQ(run.status, 1);
  // The sound record is still listed although the run ends with 1: problems go to standard error
  // and do not suppress the listing.
  EXPECT_NE(run.out.find("area 0     -           C:\\A                    Good\n"),
            std::string::npos)
      << run.out;
  EXPECT_NE(run.out.find("limits 10    2   2\n"), std::string::npos) << run.out;
  EXPECT_NE(run.err.find("FLSEARCH.BBS: record 2: the name holds the control character 0x1B"),
            std::string::npos)
      << run.err;
  EXPECT_NE(run.err.find("10 bytes after record 2"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("LIMITS.BBS: record 2: level 10 is below level 20"), std::string::npos)
      << run.err;
  // The listing stays one line per record: reading it back refuses line 3.
  const auto parsed = ParseAreaText(run.out);
  // Asserted, not just expected, because the next line indexes the first problem and must not run
  // on an empty vector.
  ASSERT_EQ(parsed.problems.size(), 2u);
  EXPECT_EQ(parsed.problems[0].line, 3u);
}

TEST(AreasProgram, MissingFilesListAsEmptyAndBadArgumentsAreUsageErrors) {
  TempDir dir("areas");
  const Outcome empty = Areas(dir, "--list " + Q(dir.Path()));
  EXPECT_EQ(empty.status, 0) << empty.err;
  // The expected text is whatever the formatter gives for an empty list, so any fixed heading it
  // may write is allowed for.
  EXPECT_EQ(empty.out, FormatAreaText({}));
  EXPECT_EQ(Areas(dir, "").status, 2);
  EXPECT_EQ(Areas(dir, Q(dir.Path() / "missing.txt") + " " + Q(dir.Path())).status, 2);
  Spill(dir.Path() / "good.txt", kText);
  EXPECT_EQ(Areas(dir, Q(dir.Path() / "good.txt")).status, 2);  // no directory
  // A directory that is not there stops the run before any is written.
  EXPECT_EQ(
      Areas(dir, Q(dir.Path() / "good.txt") + " " + Q(dir.Path()) + " " + Q(dir.Path() / "nodir"))
          .status,
      2);
  // The first directory named was usable, so a file here would mean that writing began before the
  // second had been checked.
  EXPECT_FALSE(fs::exists(dir.Path() / "FLSEARCH.BBS"));
  EXPECT_EQ(Areas(dir, "--list " + Q(dir.Path() / "nodir")).status, 2);
  const Outcome version = Areas(dir, "--version");
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out, "taviron-areas " TAVIRON_VERSION "\n");
}

// What the sysop is told: the count written or checked, and for a file or
// directory that cannot be used its path and the system's reason.
TEST(AreasProgram, SaysWhatItDidAndWhyAFileCannotBeUsed) {
  TempDir dir("areas");
  const fs::path text = dir.Path() / "one.txt";
  // One area and one limit, so the messages must use the singular.
  Spill(text, "area 0 - C:\\A Only\nlimits 0 0 0\n");
  fs::create_directories(dir.Path() / "node1");
  Spill(dir.Path() / "plain", "");
  struct Case {
    std::string args;
    int status;
    std::string out, err;
  };
  const std::string none = (dir.Path() / "none").string();
  const std::string plain = (dir.Path() / "plain").string();
  // The cases run in order on one directory. The first fills node1; the later run that names node1
  // and then a missing directory must print no "wrote" line, not even for node1.
  const Case cases[] = {
      {Q(text) + " " + Q(dir.Path() / "node1"), 0,
       "wrote 1 area and 1 limit into " + (dir.Path() / "node1").string() + "\n", ""},
      {"--check " + Q(text), 0, text.string() + ": 1 area and 1 limit, nothing wrong\n", ""},
      {"--check " + Q(dir.Path() / "none"), 2, "",
       "taviron-areas: " + none + ": No such file or directory\n"},
      {"--check " + Q(dir.Path() / "node1"), 2, "",
       "taviron-areas: " + (dir.Path() / "node1").string() + ": Is a directory\n"},
      {Q(text) + " " + Q(dir.Path() / "node1") + " " + Q(dir.Path() / "none"), 2, "",
       "taviron-areas: " + none + ": No such file or directory\n"},
      {Q(text) + " " + Q(dir.Path() / "plain"), 2, "",
       "taviron-areas: " + plain + ": not a directory\n"},
      {"--list " + Q(dir.Path() / "none"), 2, "",
       "taviron-areas: " + none + ": No such file or directory\n"},
  };
  for (const Case& c : cases) {
    const Outcome run = Areas(dir, c.args);
    EXPECT_EQ(run.status, c.status) << c.args;
    // Both streams are compared whole, so an extra line or a message on the wrong stream fails the
    // case.
    EXPECT_EQ(run.out, c.out) << c.args;
    EXPECT_EQ(run.err, c.err) << c.args;
  }
}

}  // namespace
}  // namespace taviron::areas_file
