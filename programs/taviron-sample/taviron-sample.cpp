// taviron-sample DIR [--local|--remote] [--node N] [--bimodem PROGRAM] | --help | --version:
// writes a sample BBS (node N's, node 1's unless told) under DIR for trying the door and for
// its end-to-end tests. The
// door's directory DIR/door holds TAVIRON.CFG with DOS paths on drive C:,
// which the entry DIR/door/drive_c maps to DIR/c; there lie the BBS's files,
// the file areas, the work and upload directories and the transfer program.
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "layers/command_line/command_line.h"
#include "layers/file_layouts/layouts.h"
#include "layers/file_layouts/transfer_log_line.h"
#include "layers/process/child_process.h"
#include "programs/taviron-sample/byte_record.h"
#include "programs/taviron-sample/zip_archive.h"

namespace fs = std::filesystem;
namespace exitinfo = taviron::bbs_files::exitinfo;
namespace flsearch = taviron::bbs_files::flsearch;
namespace limits = taviron::bbs_files::limits;
using taviron::sample::ByteRecord;
using taviron::sample::ZipArchive;

namespace {

// The caller of the sample: counters that let a few files through the ratio
// and daily-limit rules of the level-50 LIMITS.BBS record below.
constexpr std::uint16_t kCallerLevel = 50;
// CallerRecordBytes stores these four counters as consecutive words from kCountersOffset, in this
// order: uploads, downloads, uploaded KB, downloaded KB. Today's 120 KB against the limit of 2000
// leaves 1880.
constexpr std::uint16_t kUploads = 8;
constexpr std::uint16_t kDownloads = 12;
constexpr std::uint16_t kUploadKb = 420;
constexpr std::uint16_t kDownloadKb = 310;
constexpr std::uint16_t kTodayKb = 120;
constexpr std::uint16_t kDailyLimitKb = 2000;

// Packed MS-DOS date and time of the archive entries (12 June 1994, 10:30).
constexpr std::uint16_t kDosDate = ((1994 - 1980) << 9) | (6 << 5) | 12;
// The hour starts at bit 11 and the minute at bit 5; the low five bits, which count seconds in
// twos, stay 0. That makes 0x53C0 here and 0x1CCC for the date. A fixed stamp keeps the archives
// identical from run to run.
constexpr std::uint16_t kDosTime = (10 << 11) | (30 << 5);

// The content is the finished bytes of the file, plain text or a whole archive, so WriteSample can
// write both kinds alike.
struct SampleFile {
  std::string name;
  std::string content;
};

// The two paths name one directory from two sides and must be changed together: C:\FILES\GAMES
// goes into the area record, and FILES/GAMES is where WriteSample puts the files.
struct Area {
  std::string name;  // code page 437
  std::string dosPath;
  std::string hostDir;  // under DIR/c
  std::uint16_t security;
  // One byte for each flag set, A to D, with flag 1 in the lowest bit: A1 is 0x01 in the first
  // byte, B2 is 0x02 in the second.
  std::uint8_t flags[4];
  std::vector<SampleFile> files;
};

// Replaces the file if it exists; its directory must be there already. An open that fails needs no
// test of its own, because the write then fails too. Binary mode keeps CR LF pairs and record
// bytes as given. The exception ends up in main, which prints it.
void WriteFile(const fs::path& path, std::string_view bytes) {
  // Cleared so that the message can't quote an error left by some earlier call; if the stream
  // fails without setting errno, EIO is reported instead.
  errno = 0;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out)
    throw std::runtime_error("cannot write " + path.string() + ": " +
                             std::strerror(errno != 0 ? errno : EIO));
}

// The last line gets its CR LF too. A value's place in the list is its line in the file, so
// inserting one shifts those after it.
std::string DosLines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A readable text of about `lines` lines, different for every title.
std::string Document(const std::string& title, int lines) {
  static const char* const kPhrases[] = {
      "Set the modem to answer after the second ring and keep DTR high.",
      "The transfer window grows while the line stays clean.",
      "Unpack the archive into a directory of its own before running it.",
      "Callers with ANSI graphics see the colour screens; others get plain text.",
      "Check the batch file twice before you install it on the main node.",
      "Errors on the line are corrected by resending the damaged block.",
      "Keep a copy of your configuration before you try a new version.",
      "The program runs fine on an XT, faster on anything with a 286 or better.",
  };
  // The underline is as long as the title, one sign for each byte.
  std::string text = title + "\r\n" + std::string(title.size(), '=') + "\r\n\r\n";
  for (int i = 0; i < lines; ++i) {
    text += std::to_string(i + 1) + ". ";
    // Steps of 3 through 8 phrases visit all eight before one repeats, and the title's length sets
    // the start: "Sysop tools" has 11 characters, so its lines take phrases 3, 6, 1 and so on.
    // Titles of equal length share the sequence and differ in their heading.
    text += kPhrases[(i * 3 + title.size()) % std::size(kPhrases)];
    text += "\r\n";
  }
  return text;
}

// Returns a whole archive as a string, holding the document and a one-line description. Entries
// are stored uncompressed, so the line count directly sets how large the download is.
std::string Zip(const std::string& docName, const std::string& title, int lines) {
  ZipArchive zip;
  zip.Add(docName, Document(title, lines), kDosDate, kDosTime);
  zip.Add("FILE_ID.DIZ", title + " - sample upload of the TAVIRON demo board\r\n", kDosDate,
          kDosTime);
  return zip.Bytes();
}

// The order here becomes the order of the records in FLSEARCH.BBS. The areas differ in level and
// flags on purpose of contrast: the sample caller, level 50 with flags A1, A3 and C1, meets the
// demands of some and not of others.
std::vector<Area> Areas() {
  std::vector<Area> areas;
  areas.push_back({"Communication programs and protocols",
                   "C:\\FILES\\COMM\\",  // stored with its trailing backslash
                   "FILES/COMM",
                   10,
                   {0, 0, 0, 0},
                   {{"QMTERM24.ZIP", Zip("QMTERM.DOC", "QM-Term 2.4 terminal program", 90)},
                    {"ZMDM110.ZIP", Zip("ZMODEM.DOC", "ZMODEM 1.10 protocol driver", 60)},
                    {"FOSSIL5.ZIP", Zip("FOSSIL.DOC", "FOSSIL 5 serial driver", 40)},
                    {"README.TXT", Document("About the communication area", 12)}}});
  std::vector<SampleFile> games;
  static const char* const kGames[] = {
      "ADVENT",   "ASTEROID", "BLOCKOUT", "BRIDGE",  "CASTLE",  "CHESS",  "CRIBBAGE", "DIGGER",
      "DUNGEON",  "EMPIRE",   "FLEET",    "FROGGER", "GALAXY",  "GOLF",   "HANGMAN",  "HEXAPAWN",
      "KLONDIKE", "LANDER",   "MAZE",     "MINES",   "OTHELLO", "PACMAN", "POKER",    "ROBOTS",
      "ROGUE",    "SNAKE",    "SOKOBAN",  "TETRIS",  "TREK",    "YAHTZEE"};
  // The names have at most eight letters, so that with .ZIP or .DOC they remain valid DOS names.
  for (const char* game : kGames) {
    const std::string name = game;
    // The length of the name varies the size of the archive: ADVENT gets a document of 16 lines,
    // ASTEROID one of 18.
    games.push_back({name + ".ZIP", Zip(name + ".DOC", "The game " + name, 10 + name.size())});
  }
  areas.push_back({"Games and amusements",
                   "C:\\FILES\\GAMES",
                   "FILES/GAMES",
                   10,
                   {0, 0, 0, 0},
                   std::move(games)});
  // Level 100 is above the caller's 50.
  areas.push_back({"Sysop's private files (level 100)",
                   "C:\\FILES\\SYSOP",
                   "FILES/SYSOP",
                   100,
                   {0, 0, 0, 0},
                   {{"SYSTOOLS.ZIP", Zip("TOOLS.DOC", "Sysop tools", 30)}}});
  // The caller has both what this area asks for, level 20 and flag A1.
  areas.push_back({"Members' area (flag A1)",
                   "C:\\FILES\\MEMBERS",
                   "FILES/MEMBERS",
                   20,
                   {0x01, 0, 0, 0},
                   {{"MEMBERS.ZIP", Zip("MEMBERS.DOC", "Member list and news", 25)},
                    {"README.TXT", Document("About the members' area", 8)}}});
  // The caller's level is enough here, but the second flag byte in CallerRecordBytes is 0, so B2
  // is missing.
  areas.push_back({"Beta test area (flag B2)",
                   "C:\\FILES\\BETA",
                   "FILES/BETA",
                   10,
                   {0, 0x02, 0, 0},
                   {{"BETA01.ZIP", Zip("BETA.DOC", "Beta release 0.1", 20)}}});
  // The escapes are the double angle quotes of code page 437. The space after \xAE also ends the
  // escape, which would otherwise swallow any hex digit that followed it.
  areas.push_back({"Text files \xAE news, rules, BBS lists \xAF",
                   "C:\\FILES\\TEXTS",
                   "FILES/TEXTS",
                   0,
                   {0, 0, 0, 0},
                   {{"README.TXT", Document("Welcome to the sample board", 15)},
                    {"RULES.TXT", Document("House rules", 10)},
                    {"BBSLIST.TXT", Document("Other boards worth a call", 20)}}});
  return areas;
}

// Records follow one another with no header or separator, so an area's place in the file is its
// place in the list.
std::string FileAreaRecords(const std::vector<Area>& areas) {
  std::string bytes;
  for (const Area& area : areas) {
    ByteRecord record(flsearch::kRecordSize);
    record.Counted(flsearch::kNameLengthOffset, flsearch::kNameField, area.name)
        .Counted(flsearch::kPathLengthOffset, flsearch::kPathField, area.dosPath)
        .Word(flsearch::kSecurityOffset, area.security);
    // The four sets lie in consecutive bytes from kFlagsOffset, A first.
    for (std::size_t set = 0; set < 4; ++set)
      record.Byte(flsearch::kFlagsOffset + set, area.flags[set]);
    bytes += record.Bytes();
  }
  return bytes;
}

// One record for each level, in rising order. The caller's level 50 has a record of its own, with
// KB factor 10 and file factor 5; changing kCallerLevel calls for a look at this table.
std::string LimitsRecords() {
  struct Limit {
    std::uint16_t level;
    std::uint8_t kbFactor;
    std::uint8_t fileFactor;
  };
  std::string bytes;
  for (const Limit& limit : {Limit{10, 5, 3}, Limit{50, 10, 5}, Limit{100, 20, 10}}) {
    bytes += ByteRecord(limits::kRecordSize)
                 .Word(limits::kSecurityOffset, limit.level)
                 .Byte(limits::kKbFactorOffset, limit.kbFactor)
                 .Byte(limits::kFileFactorOffset, limit.fileFactor)
                 .Bytes();
  }
  return bytes;
}

// Name, city and level describe the same caller as DropFile does, so a change to one belongs in
// the other; the level is shared through kCallerLevel. In the flag bytes 0x05 is bits 0 and 2,
// hence flags 1 and 3 of set A.
std::string CallerRecordBytes() {
  return ByteRecord(512)
      .Counted(exitinfo::kNameOffset, exitinfo::kNameField, "Martin Eklund")
      .Counted(exitinfo::kCityOffset, exitinfo::kCityField, "Vasteras, Sweden")
      .Byte(exitinfo::kAttributeOffset, exitinfo::kAnsiBit)  // ANSI graphics
      .Byte(exitinfo::kFlagOffset, 0x05)                     // flags A1 and A3
      .Byte(exitinfo::kFlagOffset + 1, 0x00)
      .Byte(exitinfo::kFlagOffset + 2, 0x01)  // flag C1
      .Byte(exitinfo::kFlagOffset + 3, 0x00)
      .Word(exitinfo::kSecurityOffset, kCallerLevel)
      .Word(exitinfo::kCountersOffset, kUploads)
      .Word(exitinfo::kCountersOffset + 2, kDownloads)
      .Word(exitinfo::kCountersOffset + 4, kUploadKb)
      .Word(exitinfo::kCountersOffset + 6, kDownloadKb)
      .Word(exitinfo::kTodayOffset, kTodayKb)
      .Word(exitinfo::kDailyLimitOffset, kDailyLimitKb)
      .Byte(exitinfo::kChatOffset, 0)  // no chat wish
      .Bytes();
}

// The meaning of each value lies in its position, so both kinds of session write the same twelve
// lines. They differ in the port and speed lines alone: COM0 at 0 baud stands for the local
// console.
std::string DropFile(bool remote) {
  return DosLines({"SAMPLE BOARD BBS", "ERIK", "LARSSON", remote ? "COM1" : "COM0",
                   remote ? "19200 BAUD,N,8,1" : "0 BAUD,N,8,1", "0", "MARTIN", "EKLUND",
                   "VASTERAS, SWEDEN", "1", std::to_string(kCallerLevel), "60"});
}

// Comment lines don't count as values: the node number is the seventh value though it stands on
// the ninth line of the file. The C:\BBS and C:\BIMODEM paths lead through drive_c to directories
// that WriteSample creates.
std::string DoorConfigText(int node) {
  return DosLines({"; TAVIRON.CFG of the sample board, written by taviron-sample.",
                   "; One value per line; a line starting with a semicolon is a comment.",
                   "Sample Board BBS", "not used by the door", "C:\\BBS\\", "C:\\BBS\\WORK\\",
                   "C:\\BIMODEM\\", "C:\\BIMODEM\\BIMODEM.LOG", std::to_string(node),
                   "; Callers may yell for the sysop from 08:00 to 22:00.", "08:00", "22:00"});
}

// Two lines of an earlier session, which the door must pass over.
std::string OldLogLines() {
  // A day back, so that the lines carry an earlier date than a session started now.
  const std::string date = taviron::bbs_files::transfer_log::LogDate(std::time(nullptr) - 86400);
  return "BiModem log of the sample board\r\n" +
         taviron::bbs_files::transfer_log::LogLine(date, 'S', 23456, 14,
                                                   "C:\\FILES\\COMM\\FOSSIL5.ZIP") +
         taviron::bbs_files::transfer_log::LogLine(date, 'R', 5120, 4,
                                                   "C:\\BBS\\UPLOADS\\NEWS.TXT");
}

// Replaces a link or a file of ours; never removes a directory.
void Link(const fs::path& target, const fs::path& link) {
  // is_symlink looks at the link itself, so a link whose target has vanished is removed as well;
  // exists would follow it and report nothing there. This lets the sample be written again over an
  // old one.
  if (fs::is_symlink(link) || fs::is_regular_file(link)) fs::remove(link);
  // What is still there now is a directory or something else not ours to delete, so the run stops.
  if (fs::exists(link)) throw std::runtime_error(link.string() + " exists and is no link");
  fs::create_symlink(target, link);
}

// Directories come before the links and files placed in them. Writing into the same DIR again
// replaces the sample's files and leaves others alone; a failure midway leaves what was written so
// far.
void WriteSample(const fs::path& root, bool remote, int node, const fs::path& transferProgram) {
  const fs::path door = root / "door";
  const fs::path c = root / "c";
  for (const char* dir : {"BBS", "BBS/WORK", "BBS/UPLOADS", "BIMODEM"})
    fs::create_directories(c / dir);
  fs::create_directories(door);
  // A relative target is resolved from the directory of the link, so ../c means DIR/c and still
  // holds after DIR is moved.
  Link("../c", door / "drive_c");

  WriteFile(door / "TAVIRON.CFG", DoorConfigText(node));
  WriteFile(c / "BBS/EXITINFO.BBS", CallerRecordBytes());
  WriteFile(c / ("BBS/DORINFO" + std::to_string(node) + ".DEF"), DropFile(remote));
  // Built once and used twice, so the area records and the files on disk come from the same list.
  const std::vector<Area> areas = Areas();
  WriteFile(c / "BBS/FLSEARCH.BBS", FileAreaRecords(areas));
  WriteFile(c / "BBS/LIMITS.BBS", LimitsRecords());
  for (const Area& area : areas) {
    fs::create_directories(c / area.hostDir);
    for (const SampleFile& file : area.files) WriteFile(c / area.hostDir / file.name, file.content);
  }
  WriteFile(c / "BIMODEM/BIMODEM.LOG", OldLogLines());
  // Made absolute because a relative path was meant from the current directory, while the link
  // would resolve it from DIR/c/BIMODEM.
  Link(fs::absolute(transferProgram), c / "BIMODEM/BIMODEM");
}

constexpr char kProgram[] = "taviron-sample";
constexpr char kUsage[] =
    "usage: taviron-sample [--local|--remote] [--node N] [--bimodem PROGRAM] DIR\n";
// The range 1 to 255 is spelled out in this text and has to follow kMaxNode by hand.
constexpr char kHelp[] =
    "Writes a sample BBS into DIR: the door's directory with TAVIRON.CFG, the BBS's\n"
    "files for one caller, file areas with files, and the transfer program linked in.\n"
    "  --local            a caller at the local console (the default)\n"
    "  --remote           a caller on the door's COM1 line\n"
    "  --node N           node N's directory: TAVIRON.CFG line 7 and DORINFO<N>.DEF\n"
    "                     (1 to 255; default 1)\n"
    "  --bimodem PROGRAM  the transfer program to link (default: bimodem beside this)\n"
    "  -h, --help         this text\n"
    "  --version          the program's version\n";

// The nodes a sample can be: the numbers a board's node directories carry.
constexpr long kMaxNode = 255;

}  // namespace

// Checks the whole command line and the transfer program before it writes anything, so a refused
// run leaves DIR untouched.
int main(int argc, char** argv) {
  namespace cl = taviron::command_line;
  static constexpr cl::OptionRule kRules[] = {{"local", cl::Takes::Nothing},
                                              {"remote", cl::Takes::Nothing},
                                              {"node", cl::Takes::Value},
                                              {"bimodem", cl::Takes::Value},
                                              cl::kHelpOption,
                                              cl::kVersionOption};
  int status = 0;
  const auto line = cl::ReadCommandLine(argc, argv, kRules, {kProgram, kUsage, kHelp}, status);
  // With no line to work on, status already holds the exit code.
  if (!line) return status;
  bool remote = false;
  int node = 1;
  fs::path transferProgram = taviron::process::ProgramBesideSelf("bimodem");
  for (const cl::GivenOption& option : line->options) {
    // The last of the two wins: --remote --local gives a local caller.
    if (option.name == "local" || option.name == "remote") remote = option.name == "remote";
    if (option.name == "bimodem") transferProgram = option.value;
    if (option.name == "node") {
      const auto number = cl::WholeNumber(option.value, 1, kMaxNode);
      if (!number) {
        return cl::RefuseCommandLine(kProgram,
                                     "--node takes a number from 1 to " + std::to_string(kMaxNode) +
                                         ", not \"" + option.value + "\"",
                                     kUsage);
      }
      node = static_cast<int>(*number);
    }
  }
  if (line->operands.size() != 1)
    return cl::RefuseCommandLine(kProgram, "one DIR is needed", kUsage);
  const std::string& dir = line->operands.front();
  // Checked here because a symbolic link can be created to a target that doesn't exist, and the
  // lack would show up later, when the program is run.
  if (!fs::is_regular_file(transferProgram)) {
    std::fprintf(stderr, "taviron-sample: no transfer program at %s (see --bimodem)\n",
                 transferProgram.c_str());
    return 1;
  }
  // Failures thrown by WriteFile, Link and the filesystem calls in WriteSample all arrive here and
  // become one message and exit code 1.
  try {
    const fs::path root = fs::absolute(dir);
    WriteSample(root, remote, node, transferProgram);
    std::printf("Sample BBS written to %s (node %d, %s)\n", root.c_str(), node,
                remote ? "remote caller on COM1 at 19200 baud" : "local session");
    std::printf("Start the door in %s\n", (root / "door").c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "taviron-sample: %s\n", error.what());
    return 1;
  }
  return 0;
}
