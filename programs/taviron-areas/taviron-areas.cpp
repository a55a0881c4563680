// taviron-areas: writes the door's FLSEARCH.BBS and LIMITS.BBS from the
// sysop's text file, refusing every line the door would misread, and lists
// the two files back in the same text form.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "layers/area_files/area_records.h"
#include "layers/command_line/command_line.h"
#include "layers/node_check/door_config.h"
#include "layers/platform/dos_path.h"
#include "layers/platform/trim.h"
#include "programs/taviron-areas/area_text.h"

namespace fs = std::filesystem;
using namespace taviron::areas_file;

namespace {

// The command line picks one of three uses: writing the two files into node directories, only
// checking the text, or listing a directory's files as text. Write reads and parses the whole
// text, tests it against each door's directories, and replaces files only when nothing was
// refused; checking is the same run with no target directories. List goes the other way, from
// bytes to records to text, and still prints what it could decode when some records are at fault.
// Results go to standard output and complaints to standard error, and the exit status tells a
// refused content (1) from a file problem (2).
constexpr int kRefused = 1;
// A file or directory that cannot be read or written, as for a wrong command line.
constexpr int kFileProblem = 2;
// Both names must stay in upper case: FindFile compares them with the upper-cased directory
// entries, so a lower-case letter here would never match in that scan.
constexpr char kAreasName[] = "FLSEARCH.BBS";
constexpr char kLimitsName[] = "LIMITS.BBS";

constexpr char kProgram[] = "taviron-areas";
constexpr char kUsage[] =
    "usage: taviron-areas [--door DOOR_DIR]... TEXTFILE DIR...\n"
    "       taviron-areas --check [--door DOOR_DIR]... TEXTFILE\n"
    "       taviron-areas --list DIR\n";
constexpr char kHelp[] =
    "Writes FLSEARCH.BBS and LIMITS.BBS into each DIR from TEXTFILE (- for standard\n"
    "input). See taviron-areas(1).\n"
    "  --check            only read TEXTFILE and say what is wrong in it\n"
    "  --list             print DIR's two files in the text form\n"
    "  --door DOOR_DIR    also refuse an area whose directory is missing as the door\n"
    "                     in DOOR_DIR finds it (through its drive links)\n"
    "  -h, --help         this text\n"
    "  --version          the program's version\n";

// The whole file; nothing, with the system's reason in `why`, when it
// cannot be read.
std::optional<std::string> ReadWhole(const fs::path& path, std::string& why) {
  // Cleared so that an old error is not blamed on this file. A stream need not set errno when it
  // fails, hence the fallback to EIO below.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = path.string() + ": " + std::strerror(errno != 0 ? errno : EIO);
    return std::nullopt;
  }
  std::ostringstream bytes;
  bytes << in.rdbuf();
  if (in.bad()) {
    why = path.string() + ": " + std::strerror(errno != 0 ? errno : EIO);
    return std::nullopt;
  }
  // A directory opens, then reads as nothing.
  std::error_code error;
  if (fs::is_directory(path, error)) {
    why = path.string() + ": " + std::strerror(EISDIR);
    return std::nullopt;
  }
  // An empty file inserts no characters, which marks only `bytes` as failed; str() still gives the
  // empty string. So an empty file is a success and differs from the nullopt of an unreadable one.
  return bytes.str();
}

// Why `dir` is no directory to read or write the two files in, if it is not.
std::optional<std::string> NoDirectory(const fs::path& dir) {
  std::error_code error;
  // One status call serves both tests: the system's reason is given when it fails, and the wording
  // below when the path exists but is something else. Links are followed, so a link to a directory
  // passes.
  const fs::file_status status = fs::status(dir, error);
  if (error) return dir.string() + ": " + error.message();
  if (!fs::is_directory(status)) return dir.string() + ": not a directory";
  return std::nullopt;
}

// Changes ASCII letters only, by clearing bit 0x20 ('f' 0x66 becomes 'F' 0x46). Bytes from 0x80 up
// are left alone and the locale plays no part, so UTF-8 names are not damaged.
std::string Upper(std::string text) {
  for (char& c : text)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c & ~0x20);
  return text;
}

// The file `name` in `dir` as the door finds it: that spelling, otherwise the
// first spelling in byte order that differs only in letter case.
std::optional<fs::path> FindFile(const fs::path& dir, const std::string& name) {
  std::error_code error;
  if (fs::is_regular_file(dir / name, error)) return dir / name;
  std::vector<std::string> matches;
  for (const auto& entry : fs::directory_iterator(dir, error))
    if (Upper(entry.path().filename().string()) == name)
      matches.push_back(entry.path().filename().string());
  if (matches.empty()) return std::nullopt;
  // Directory order is unspecified, so the smallest name keeps the choice the same from run to
  // run: of "flsearch.bbs" and "Flsearch.bbs" the second wins, because 'F' (0x46) sorts before 'f'
  // (0x66).
  return dir / *std::min_element(matches.begin(), matches.end());
}

// Writes beside the old file and renames over it, so that a door starting
// meanwhile reads either the old list or the new one, never half of one.
bool WriteReplacing(const fs::path& path, const std::string& bytes, std::string& why) {
  // The temporary file must be in the same directory, since a rename cannot cross file systems.
  // The process id keeps two runs at the same time from writing into one temporary file; process
  // 4711 would use LIMITS.BBS.new.4711.
  const fs::path temporary = path.string() + ".new." + std::to_string(::getpid());
  {
    errno = 0;
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so an error such as a full disk shows up in the test below,
    // before the old file is replaced. A failed open also ends there, because write and close
    // leave the stream failed.
    out.close();
    if (!out) {
      why = temporary.string() + ": " + std::strerror(errno != 0 ? errno : EIO);
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  if (error) {
    why = path.string() + ": " + error.message();
    // `error` can be reused here because its message is already copied into `why`.
    fs::remove(temporary, error);
    return false;
  }
  return true;
}

int List(const fs::path& dir) {
  if (const auto why = NoDirectory(dir)) {
    std::cerr << "taviron-areas: " << *why << "\n";
    return kFileProblem;
  }
  AreaList list;
  std::vector<std::string> problems;
  // Three outcomes: the bytes, an empty string for a missing file, or nullopt once the reason has
  // been printed. The caller therefore only has to choose the exit status.
  const auto readFile = [&](const char* name) -> std::optional<std::string> {
    const auto path = FindFile(dir, name);
    if (!path) return std::string();  // the door takes a missing file as empty
    std::string why;
    auto bytes = ReadWhole(*path, why);
    if (!bytes) std::cerr << "taviron-areas: " << why << "\n";
    return bytes;
  };
  // Both files are read before either result is tested, so that one run reports both when neither
  // can be read.
  const auto areaBytes = readFile(kAreasName);
  const auto limitsBytes = readFile(kLimitsName);
  if (!areaBytes || !limitsBytes) return kFileProblem;

  const auto areas = DecodeAreas(*areaBytes);
  list.areas = areas.records;
  // Records are counted from 1 in the messages, so index 0 is reported as "record 1"; the indexes
  // from the count and order checks get the same + 1.
  for (std::size_t i = 0; i < list.areas.size(); ++i)
    if (const auto problem = AreaProblem(list.areas[i]))
      problems.push_back(std::string(kAreasName) + ": record " + std::to_string(i + 1) + ": " +
                         *problem);
  for (const auto& problem : AreaCountProblems(list.areas))
    problems.push_back(std::string(kAreasName) + ": record " + std::to_string(problem.index + 1) +
                       ": " + problem.reason);
  // A stop reason does not discard the records decoded so far: they remain in the list and are
  // printed, and the reason makes the exit status 1.
  if (areas.stop) problems.push_back(std::string(kAreasName) + ": " + *areas.stop);

  const auto limits = DecodeLimits(*limitsBytes);
  list.limits = limits.records;
  for (const auto& problem : LimitsOrderProblems(list.limits))
    problems.push_back(std::string(kLimitsName) + ": record " + std::to_string(problem.index + 1) +
                       ": " + problem.reason);
  if (limits.stop) problems.push_back(std::string(kLimitsName) + ": " + *limits.stop);

  // Only the list goes to standard output, so it can be redirected into a file and used as a
  // TEXTFILE without the complaints mixed in.
  std::cout << FormatAreaText(list);
  for (const auto& problem : problems) std::cerr << "taviron-areas: " << problem << "\n";
  return problems.empty() ? 0 : kRefused;
}

// An area whose directory the door in `doorDir` would not find: the DOS path
// resolved through the door directory's drive links, as the door does.
std::vector<std::string> MissingDirectories(const std::vector<Area>& areas,
                                            const std::string& doorDir) {
  std::vector<std::string> missing;
  // A relative DOOR_DIR is joined to the current directory before the resolver gets it.
  const taviron::platform::DosPathResolver resolver(fs::absolute(doorDir).string());
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const std::string dosPath = taviron::node_check::WithoutTrailingBackslash(
        std::string(taviron::platform::Trim(areas[i].path)));
    const std::string path = resolver.Resolve(dosPath);
    std::error_code error;
    if (!fs::is_directory(path, error)) {
      // The number is the area's place in the parsed list, not a line of the text, which is why
      // Write prints these messages without a line number. Both the DOS path and its resolved form
      // are shown, so that a wrong drive link can be told from a wrong entry.
      missing.push_back("area " + std::to_string(i + 1) + ": the directory " + dosPath + " is " +
                        path + ", which is no directory");
    }
  }
  return missing;
}

// An empty `dirs` means check only. Problems in the text are gathered and all printed before the
// run is refused, while a file problem ends it at once.
int Write(const std::string& textFile, const std::vector<fs::path>& dirs,
          const std::vector<std::string>& doorDirs) {
  std::optional<std::string> text;
  std::string why;
  if (textFile == "-") {
    std::ostringstream in;
    in << std::cin.rdbuf();
    text = in.str();
  } else {
    text = ReadWhole(textFile, why);
  }
  if (!text) {
    std::cerr << "taviron-areas: " << (why.empty() ? "cannot read standard input" : why) << "\n";
    return kFileProblem;
  }
  const ParsedText parsed = ParseAreaText(*text);
  for (const Problem& problem : parsed.problems)
    std::cerr << textFile << ":" << problem.line << ": " << problem.reason << "\n";
  bool missing = false;
  // Runs even when the text already has problems, so that one run shows both kinds. The areas must
  // pass for every door given: a directory missing for one of three doors stops the writing for
  // all.
  for (const std::string& doorDir : doorDirs) {
    std::error_code error;
    if (!fs::is_directory(doorDir, error)) {
      std::cerr << "taviron-areas: " << doorDir << " is not a directory\n";
      return kFileProblem;
    }
    for (const std::string& problem : MissingDirectories(parsed.list.areas, doorDir)) {
      std::cerr << textFile << ": " << problem << "\n";
      missing = true;
    }
  }
  if (!parsed.problems.empty() || missing) {
    std::cerr << "taviron-areas: nothing written\n";
    return kRefused;
  }
  // Encoded once, before the loop over the directories, so that every DIR gets the same bytes.
  const std::string areaBytes = EncodeAreas(parsed.list.areas);
  const std::string limitsBytes = EncodeLimits(parsed.list.limits);
  // Every directory is checked before any is written, so that a mistyped one
  // does not leave the nodes with different lists.
  for (const fs::path& dir : dirs) {
    if (const auto why = NoDirectory(dir)) {
      std::cerr << "taviron-areas: " << *why << "\n";
      return kFileProblem;
    }
  }
  // Gives "0 areas", "1 area" and "2 areas".
  const auto count = [](std::size_t n, const char* one, const char* many) {
    return std::to_string(n) + " " + (n == 1 ? one : many);
  };
  for (const fs::path& dir : dirs) {
    // Each file is replaced by its own rename, so a failure ends the run with the files renamed
    // before it already new. The names written are the upper-case spellings, which FindFile
    // prefers over any other spelling left in the directory.
    for (const auto& [name, bytes] :
         {std::pair{kAreasName, &areaBytes}, {kLimitsName, &limitsBytes}})
      if (!WriteReplacing(dir / name, *bytes, why)) {
        std::cerr << "taviron-areas: " << why << "\n";
        return kFileProblem;
      }
    std::cout << "wrote " << count(parsed.list.areas.size(), "area", "areas") << " and "
              << count(parsed.list.limits.size(), "limit", "limits") << " into " << dir.string()
              << "\n";
  }
  // Reached only when nothing was refused, since the refusal above has already returned.
  if (dirs.empty())
    std::cout << textFile << ": " << count(parsed.list.areas.size(), "area", "areas") << " and "
              << count(parsed.list.limits.size(), "limit", "limits") << ", nothing wrong\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  namespace cl = taviron::command_line;
  static constexpr cl::OptionRule kRules[] = {{"check", cl::Takes::Nothing},
                                              {"list", cl::Takes::Nothing},
                                              {"door", cl::Takes::Value},
                                              cl::kHelpOption,
                                              cl::kVersionOption};
  int status = 0;
  // When no command line comes back, `status` already holds the exit code to end with.
  const auto line = cl::ReadCommandLine(argc, argv, kRules, {kProgram, kUsage, kHelp}, status);
  if (!line) return status;
  const std::vector<std::string>& operands = line->operands;
  if (line->Has("check") && line->Has("list"))
    return cl::RefuseCommandLine(kProgram, "--check and --list are two different uses", kUsage);
  std::vector<std::string> doorDirs;
  // --door may be given several times, so the options are walked and each value is kept in turn.
  for (const cl::GivenOption& option : line->options) {
    if (option.name == "door") doorDirs.push_back(option.value);
  }
  if (line->Has("list") && !doorDirs.empty())
    return cl::RefuseCommandLine(kProgram, "--door checks a TEXTFILE; --list reads none", kUsage);
  if (line->Has("list")) {
    if (operands.size() != 1)
      return cl::RefuseCommandLine(kProgram, "--list takes one DIR", kUsage);
    return List(operands[0]);
  }
  if (line->Has("check")) {
    if (operands.size() != 1)
      return cl::RefuseCommandLine(kProgram, "--check takes one TEXTFILE and no DIR", kUsage);
    // With no directories Write stops short of writing, so a check applies the same tests to the
    // text as a real run.
    return Write(operands[0], {}, doorDirs);
  }
  if (operands.size() < 2)
    return cl::RefuseCommandLine(kProgram, "TEXTFILE and at least one DIR are needed", kUsage);
  // The first operand is the text and the rest are targets: "areas.txt node1 node2" writes into
  // node1 and node2. The size test above ensures that at least one target is there.
  return Write(operands[0], {operands.begin() + 1, operands.end()}, doorDirs);
}
