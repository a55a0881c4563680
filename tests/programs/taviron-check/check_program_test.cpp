// The built taviron-check over sample nodes: a sound node passes with a line
// per check, and each way a sysop breaks a node fails with the Linux path,
// what is wrong and how to mend it.
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "layers/area_files/area_records.h"
#include "tests/support/e2e/sample_bbs.h"

namespace taviron::e2e {
namespace {

namespace fs = std::filesystem;

// Runs the built program through the shell and judges it by its exit status and the lines it
// prints. CheckedNode makes a working sample node on disk, a test may then damage it, and Check
// runs the program and gathers an Outcome, from which Failures picks the lines that report a
// fault. One table of BrokenNode entries drives a single parameterized test, each entry with a
// fresh node, while the plain tests cover the sound node, the options and runs over several nodes.
// Damage has to come before Check, because the program sees only what is on disk at that moment.
struct Outcome {
  int status = -1;
  std::vector<std::string> lines;
  std::string err;
};

// Single quotes keep the shell from touching spaces and signs such as $ in a path. The text itself
// must hold no single quote, which would end the quoting early.
std::string Q(const std::string& text) {
  return "'" + text + "'";
}

// Runs the built program with `args` (each quoted here).
Outcome Check(const SampleBbs& bbs, const std::vector<std::string>& args) {
  // Both files lie in the root of the `bbs` given and are overwritten by the next run there, so
  // they are read into the Outcome before returning. `bbs` only settles where the output goes; the
  // nodes to check come from `args`.
  const fs::path out = bbs.Root() / "check.out", err = bbs.Root() / "check.err";
  std::string command = Q((BuildDirectory() / "taviron-check").string());
  for (const std::string& arg : args) command += " " + Q(arg);
  command += " >" + Q(out.string()) + " 2>" + Q(err.string());
  const int raw = std::system(command.c_str());
  Outcome outcome;
  // std::system returns a wait status and not the exit code, so it has to be unpacked. A shell
  // that did not exit normally gives -1, which matches none of the statuses the tests expect.
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::istringstream text(FileBytes(out));
  for (std::string line; std::getline(text, line);) outcome.lines.push_back(line);
  outcome.err = FileBytes(err);
  return outcome;
}

std::vector<std::string> Failures(const Outcome& outcome) {
  std::vector<std::string> failures;
  for (const std::string& line : outcome.lines) {
    // Searching backwards from position 0 can match only at the start of the line, so this is a
    // prefix test. A line that has the word further in does not count.
    if (line.rfind("FAIL  ", 0) == 0) failures.push_back(line);
  }
  return failures;
}

// Gives the whole report as one text for the assertion messages, so a failed test shows what the
// program printed.
std::string Joined(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// A remote sample node whose COM1 is a pseudo-terminal this test holds.
class CheckedNode {
 public:
  // The sample node exists before the body runs, as bbs_ is built first. openpty writes the path
  // of the slave end into `name`, and COM1 becomes a link to it, so the program finds a real
  // terminal there. Both ends stay open for the life of the object; with them closed the link
  // would lead nowhere.
  CheckedNode() : bbs_(SampleBbs::Mode::Remote) {
    char name[256];
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) != 0) throw std::runtime_error("pty");
    fs::create_symlink(name, bbs_.Door() / "COM1");
  }
  // The terminal is closed here first, and bbs_ is destroyed after this body.
  ~CheckedNode() {
    ::close(master_);
    ::close(slave_);
  }
  const SampleBbs& Bbs() const { return bbs_; }
  std::string Door() const { return bbs_.Door().string(); }
  // Takes a path with forward slashes and in the spelling used on disk, since it is only joined to
  // drive_c.
  std::string OnC(const std::string& path) const {
    return (bbs_.Door() / "drive_c" / path).string();
  }

  // Line `line` (1-based) of TAVIRON.CFG replaced by `text`.
  void ConfigLine(int line, const std::string& text) const {
    // The file is read in full before it is opened again with trunc, which empties it. getline
    // leaves the carriage return on each kept line, so only the new text needs one added. Lines
    // are counted as they stand in the file, comments too, and a number past the end changes
    // nothing.
    std::istringstream in(FileBytes(bbs_.Door() / "TAVIRON.CFG"));
    std::string result;
    int number = 0;
    for (std::string each; std::getline(in, each);) {
      result += (++number == line ? text + "\r" : each) + "\n";
    }
    std::ofstream(bbs_.Door() / "TAVIRON.CFG", std::ios::binary | std::ios::trunc) << result;
  }

 private:
  SampleBbs bbs_;
  int master_ = -1;
  int slave_ = -1;
};

TEST(NodeCheck, ASoundNodePassesWithALinePerCheck) {
  CheckedNode node;
  const Outcome outcome = Check(node.Bbs(), {node.Door()});
  EXPECT_EQ(outcome.status, 0) << Joined(outcome.lines) << outcome.err;
  // Comparing with an empty list, and not just testing for emptiness, makes the test print the
  // failures it found.
  EXPECT_EQ(Failures(outcome), std::vector<std::string>{}) << Joined(outcome.lines);
  for (const std::string& expected :
       {"ok    " + node.Door() + "/TAVIRON.CFG: TAVIRON.CFG holds nine values",
        "ok    " + node.OnC("BBS/WORK") + ": the work directory (the transfer list TRLIST.TMP)",
        "ok    " + node.OnC("BIMODEM/BIMODEM") +
            ": the bundled bimodem, which appends to the "
            "log of line 8 of TAVIRON.CFG "
            "(C:\\BIMODEM\\BIMODEM.LOG)",
        "ok    " + node.OnC("BBS/DORINFO1.DEF") + ": the drop file, speed 19200 on COM1",
        "ok    " + node.Door() + "/COM1: the caller's line",
        "ok    " + node.OnC("BBS/FLSEARCH.BBS") + ": the area list, 6 areas",
        "ok    " + node.OnC("FILES/GAMES") + ": the directory of area 2 \"Games and amusements\"",
        "ok    " + node.OnC("BBS/LIMITS.BBS") + ": the ratio factors, 3 levels",
        "ok    " + node.Door() + "/TAVIRON.CFG: yell hour \"22:00\" on line 12"}) {
    // Each expected line must appear whole, but the order is left open and further lines are
    // allowed.
    EXPECT_NE(std::find(outcome.lines.begin(), outcome.lines.end(), expected), outcome.lines.end())
        << expected << "\n"
        << Joined(outcome.lines);
  }
}

// One way to break a node and the report it must lead to. The entries fill the fields by position,
// so their order matters, and `failures` may be left out when one fault causes one failure.
struct BrokenNode {
  const char* name;
  // The node is const, yet the function can change its files, because the node hands out paths and
  // ConfigLine is const as well.
  std::function<void(const CheckedNode&)> breakIt;
  // The one failing line: its path (under the door, or under drive C: when
  // `onDriveC`) and the start of what follows it.
  bool onDriveC;
  // Empty stands for the door's directory itself, and the test then adds no slash.
  std::string path;
  // Only the start of the message, so an entry can stop before text that may vary, as in "(No such
  // file".
  std::string what;
  // Failures in all: the first is this one, the others follow from it.
  std::size_t failures = 1;
};

// GoogleTest finds this function by its name and argument type and uses it to show the parameter.
// Without it the struct would be printed as raw bytes.
void PrintTo(const BrokenNode& broken, std::ostream* out) {
  *out << broken.name;
}

class BrokenNodes : public ::testing::TestWithParam<BrokenNode> {};

TEST_P(BrokenNodes, FailWithThePathAndAMend) {
  const BrokenNode& broken = GetParam();
  CheckedNode node;
  broken.breakIt(node);
  const Outcome outcome = Check(node.Bbs(), {node.Door()});
  EXPECT_EQ(outcome.status, 1) << Joined(outcome.lines);
  const std::string path = broken.onDriveC
                               ? node.OnC(broken.path)
                               : node.Door() + (broken.path.empty() ? "" : "/" + broken.path);
  const std::vector<std::string> failures = Failures(outcome);
  // This has to be an ASSERT: with no failures the test must stop before front() is called on an
  // empty list.
  ASSERT_EQ(failures.size(), broken.failures) << Joined(outcome.lines);
  const std::string& failure = failures.front();
  // The program must report the cause before its consequences, as only the first failure is
  // compared.
  EXPECT_EQ(failure.rfind("FAIL  " + path + ": " + broken.what, 0), 0u)
      << failure << "\nexpected: " << path << ": " << broken.what;
  // A mend follows what is wrong.
  EXPECT_NE(failure.find("; ", 6 + path.size() + broken.what.size()), std::string::npos) << failure;
}

const fs::path kC = "c";

INSTANTIATE_TEST_SUITE_P(
    Node, BrokenNodes,
    ::testing::Values(
        BrokenNode{"NoConfig",
                   [](const CheckedNode& n) { fs::remove(n.Bbs().Door() / "TAVIRON.CFG"); }, false,
                   "TAVIRON.CFG", "TAVIRON.CFG cannot be read (No such file"},
        BrokenNode{"ConfigOfEightValues", [](const CheckedNode& n) { n.ConfigLine(12, ";"); },
                   false, "TAVIRON.CFG", "TAVIRON.CFG ends before its ninth value"},
        BrokenNode{"NodeNumberNoNumber", [](const CheckedNode& n) { n.ConfigLine(9, "one"); },
                   false, "TAVIRON.CFG", "the node number \"one\" is no number", 2},
        BrokenNode{"NoSystemDirectory",
                   [](const CheckedNode& n) { n.ConfigLine(5, "C:\\NOSUCH\\"); }, true, "NOSUCH",
                   "the system directory is missing", 5},
        BrokenNode{"NoWorkDirectory",
                   [](const CheckedNode& n) { fs::remove_all(n.Bbs().DriveC() / "BBS" / "WORK"); },
                   true, "BBS/WORK",
                   "the work directory (the transfer list TRLIST.TMP) is missing"},
        BrokenNode{"WorkDirectoryAFile",
                   [](const CheckedNode& n) {
                     // The name must still exist but as a plain file, which sets this case apart
                     // from the missing directory above.
                     const fs::path work = n.Bbs().DriveC() / "BBS" / "WORK";
                     fs::remove_all(work);
                     std::ofstream(work) << "x";
                   },
                   true, "BBS/WORK",
                   "the work directory (the transfer list TRLIST.TMP) is no directory"},
        BrokenNode{
            "NoTransferProgram",
            [](const CheckedNode& n) { fs::remove(n.Bbs().DriveC() / "BIMODEM" / "BIMODEM"); },
            true, "BIMODEM/BIMODEM", "the transfer program is missing"},
        BrokenNode{"TransferProgramNotExecutable",
                   [](const CheckedNode& n) {
                     // The old entry is removed first so that the script becomes a new file and is
                     // not written through a link. fs::permissions then replaces the whole mode
                     // with read and write for the owner. With no execute bit at all even root is
                     // refused, so the case also holds when the tests run as root.
                     const fs::path program = n.Bbs().DriveC() / "BIMODEM" / "BIMODEM";
                     fs::remove(program);
                     std::ofstream(program) << "#!/bin/sh\n";
                     fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write);
                   },
                   true, "BIMODEM/BIMODEM",
                   "the transfer program cannot be run (Permission denied)"},
        BrokenNode{"TransferLogWithoutItsDirectory",
                   [](const CheckedNode& n) { n.ConfigLine(8, "C:\\NOLOGS\\BIMODEM.LOG"); }, true,
                   "NOLOGS/BIMODEM.LOG", "the transfer log cannot be made"},
        BrokenNode{"CallerRecordCutShort",
                   [](const CheckedNode& n) {
                     // 400 bytes is short of the 453 that the message names as the least.
                     fs::resize_file(n.Bbs().DriveC() / "BBS" / "EXITINFO.BBS", 400);
                   },
                   true, "BBS/EXITINFO.BBS",
                   "the door refuses the caller record: 400 bytes, a caller record holds 453 or "
                   "more"},
        BrokenNode{
            "NoDropFile",
            [](const CheckedNode& n) { fs::remove(n.Bbs().DriveC() / "BBS" / "DORINFO1.DEF"); },
            true, "BBS/DORINFO1.DEF", "the drop file cannot be read (No such file"},
        BrokenNode{"DropFileOfFiveLines",
                   [](const CheckedNode& n) {
                     std::ofstream(n.Bbs().DriveC() / "BBS" / "DORINFO1.DEF", std::ios::trunc)
                         << "A\r\nB\r\nC\r\nCOM1\r\n19200 BAUD,N,8,1\r\n";
                   },
                   true, "BBS/DORINFO1.DEF",
                   "the door refuses the drop file: 5 lines, a drop file holds 12 or more"},
        BrokenNode{"DropFileSpeedWithoutBaud",
                   [](const CheckedNode& n) {
                     const fs::path drop = n.Bbs().DriveC() / "BBS" / "DORINFO1.DEF";
                     std::string text = FileBytes(drop);
                     // Cuts the speed and the word BAUD from their line and puts 24 in their
                     // place. If the line starts at s and reads 19200 BAUD,N,8,1 then `at` is s +
                     // 5 and 10 characters go. What is left, ",N,8,1", is long enough that the
                     // second backward search from s + 5 still stops at the line feed before the
                     // line, so 24 lands at s and gives 24,N,8,1.
                     const std::size_t at = text.find(" BAUD");
                     text.erase(text.rfind('\n', at) + 1, at + 5 - text.rfind('\n', at) - 1);
                     text.insert(text.rfind('\n', at) + 1, "24");
                     std::ofstream(drop, std::ios::binary | std::ios::trunc) << text;
                   },
                   true, "BBS/DORINFO1.DEF",
                   "the door refuses the drop file: line 5, the speed, \"24"},
        BrokenNode{"ComEntryNamesNoDevice",
                   [](const CheckedNode& n) {
                     // create_symlink fails when the name is taken, so the good link has to go
                     // first. The new one leads to a path that does not exist.
                     fs::remove(n.Bbs().Door() / "COM1");
                     fs::create_symlink("/nonexistent/tty", n.Bbs().Door() / "COM1");
                   },
                   false, "COM1", "names no terminal or serial device"},
        BrokenNode{
            "NoAreaList",
            [](const CheckedNode& n) { fs::remove(n.Bbs().DriveC() / "BBS" / "FLSEARCH.BBS"); },
            true, "BBS/FLSEARCH.BBS", "the area list cannot be read (No such file"},
        BrokenNode{"AreaListCutInARecord",
                   [](const CheckedNode& n) {
                     // Opened to append, so the whole records stay as they are and ten stray bytes
                     // follow them.
                     std::ofstream(n.Bbs().DriveC() / "BBS" / "FLSEARCH.BBS",
                                   std::ios::binary | std::ios::app)
                         << std::string(10, '\0');
                   },
                   true, "BBS/FLSEARCH.BBS", "the area list: "},
        BrokenNode{
            "AnAreasDirectoryMissing",
            [](const CheckedNode& n) { fs::remove_all(n.Bbs().DriveC() / "FILES" / "GAMES"); },
            true, "FILES/GAMES", "the directory of area 2 \"Games and amusements\" is missing"},
        BrokenNode{
            "NoRatioFactors",
            [](const CheckedNode& n) { fs::remove(n.Bbs().DriveC() / "BBS" / "LIMITS.BBS"); }, true,
            "BBS/LIMITS.BBS", "the ratio factors cannot be read (No such file"},
        BrokenNode{"RatioFactorsOfFallingLevels",
                   [](const CheckedNode& n) {
                     // Both records are well formed; only their order is wrong, as level 20 comes
                     // before level 10. The fault is therefore reported at record 2.
                     std::ofstream(n.Bbs().DriveC() / "BBS" / "LIMITS.BBS",
                                   std::ios::binary | std::ios::trunc)
                         << areas_file::EncodeLimits({{20, 1, 1}, {10, 2, 2}});
                   },
                   true, "BBS/LIMITS.BBS",
                   "the ratio factors: record 2: level 10 is below level 20"},
        BrokenNode{"DoorDirectoryWritableByOthers",
                   [](const CheckedNode& n) { fs::permissions(n.Bbs().Door(), fs::perms::all); },
                   false, "", "the door's directory is writable by other users"},
        BrokenNode{"YellHourNotHhMm", [](const CheckedNode& n) { n.ConfigLine(11, "8:00"); }, false,
                   "TAVIRON.CFG", "yell hour \"8:00\" on line 11 is not hh:mm"}),
    [](const ::testing::TestParamInfo<BrokenNode>& info) { return std::string(info.param.name); });

// Caller files made for each call are no fault when they are missing, nor is
// a COM entry a call left behind (the next call links its own).
TEST(NodeCheck, PerCallFilesMayBeMissing) {
  // The same damaged node is checked twice, so the different results come from --per-call alone.
  // The COM1 link is left dangling, not removed, to show that an old link is accepted too.
  CheckedNode node;
  fs::remove(node.Bbs().DriveC() / "BBS" / "EXITINFO.BBS");
  fs::remove(node.Bbs().Door() / "COM1");
  fs::create_symlink("/dev/pts/a-call-long-gone", node.Bbs().Door() / "COM1");
  const Outcome perCall = Check(node.Bbs(), {"--per-call", node.Door()});
  EXPECT_EQ(perCall.status, 0) << Joined(perCall.lines);
  EXPECT_NE(std::find(perCall.lines.begin(), perCall.lines.end(),
                      "ok    " + node.OnC("BBS/EXITINFO.BBS") +
                          ": the caller record is missing (written for each call)"),
            perCall.lines.end())
      << Joined(perCall.lines);
  EXPECT_NE(std::find(perCall.lines.begin(), perCall.lines.end(),
                      "ok    " + node.Door() + "/COM1: linked to the caller's line for each call"),
            perCall.lines.end())
      << Joined(perCall.lines);
  // Kept in the directory, both are faults.
  const Outcome kept = Check(node.Bbs(), {node.Door()});
  EXPECT_EQ(kept.status, 1);
  const std::vector<std::string> failures = Failures(kept);
  ASSERT_EQ(failures.size(), 2u) << Joined(kept.lines);
  // The order is fixed here as well: the caller record is reported before the COM entry.
  EXPECT_EQ(failures[0].rfind("FAIL  " + node.OnC("BBS/EXITINFO.BBS") + ": ", 0), 0u);
  EXPECT_EQ(failures[1].rfind("FAIL  " + node.Door() + "/COM1: names no terminal", 0), 0u);
}

// Several nodes in one run: each line names its own node, and one broken
// node makes the whole run fail; --quiet leaves only the failures.
TEST(NodeCheck, EveryNodeIsCheckedAndOneBrokenNodeFailsTheRun) {
  CheckedNode sound;
  CheckedNode broken;
  fs::remove(broken.Bbs().DriveC() / "BBS" / "LIMITS.BBS");
  // The output files go to the sound node's root, but both nodes are named as arguments. Under
  // --quiet the sound node prints nothing, so the single line left must belong to the broken one.
  const Outcome both = Check(sound.Bbs(), {"--quiet", sound.Door(), broken.Door()});
  EXPECT_EQ(both.status, 1);
  ASSERT_EQ(both.lines.size(), 1u) << Joined(both.lines);
  EXPECT_EQ(both.lines[0].rfind("FAIL  " + broken.OnC("BBS/LIMITS.BBS") + ": ", 0), 0u);
  // A directory that does not exist counts as one failed check with status 1, and not as wrong
  // usage.
  const Outcome missing = Check(sound.Bbs(), {(sound.Bbs().Root() / "nosuch").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(Failures(missing).size(), 1u) << Joined(missing.lines);
  // Status 2 is kept for a command line that cannot be used: no directory at all, or an unknown
  // option even when a sound node follows it.
  EXPECT_EQ(Check(sound.Bbs(), {}).status, 2);
  EXPECT_EQ(Check(sound.Bbs(), {"--bogus", sound.Door()}).status, 2);
}

}  // namespace
}  // namespace taviron::e2e
