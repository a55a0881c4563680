// taviron-record: the sysop writes a caller's EXITINFO.BBS and
// DORINFO<node>.DEF into a door directory from named fields, where no BBS
// host writes them (a board of its own under taviron-telnetd --start), and
// shows an existing EXITINFO.BBS as text.
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "layers/command_line/command_line.h"
#include "layers/door_files/door_dir.h"
#include "layers/sysop_text/flag_list.h"
#include "programs/taviron-record/record_fields.h"

namespace {

namespace cl = taviron::command_line;
namespace door_files = taviron::door_files;

// Turns command-line options into the call a door's files are written from, or prints an existing
// caller record as text. main sends --show to Show and the rest to Write. Write builds the call
// with CallFromOptions, locates the door's files, fills in carried counters when asked, and only
// then writes. A failing step leaves its reason in a shared `error` string; mistakes on the
// command line are reported with the usage text, file and record problems with kFileProblem.
constexpr char kProgram[] = "taviron-record";
constexpr char kUsage[] =
    "usage: taviron-record --name NAME --level N --minutes N [--city CITY] [--flags LIST]\n"
    "                      [--uploads N] [--downloads N] [--upload-kb N] [--download-kb N]\n"
    "                      [--today-kb N] [--daily-limit KB] [--speed BPS | --local]\n"
    "                      [--no-ansi] [--chat] [--sysop NAME] [--carry] DOOR_DIR\n"
    "       taviron-record --show EXITINFO_OR_DOOR_DIR\n";
// The number ranges quoted here repeat the limits checked in CallFromOptions, so a change to one
// needs the same change in the other.
constexpr char kHelp[] =
    "Writes the caller's EXITINFO.BBS and DORINFO<node>.DEF into the door's SystemDir\n"
    "(TAVIRON.CFG lines 3 and 7) from the fields below, or shows a caller record.\n"
    "  --name NAME        the caller's name (35 characters)\n"
    "  --city CITY        the caller's city (25 characters)\n"
    "  --level N          the security level, 0 to 65535\n"
    "  --flags LIST       the caller's flags: - or a comma list of A1 to D8\n"
    "  --uploads N        files uploaded so far (the same for --downloads)\n"
    "  --upload-kb N      kilobytes uploaded so far (the same for --download-kb)\n"
    "  --today-kb N       kilobytes downloaded today\n"
    "  --daily-limit KB   kilobytes a day; 0 or none given: 65535, the field's largest\n"
    "  --minutes N        minutes the caller has left, -32768 to 32767\n"
    "  --speed BPS        the line speed the door is told (19200, also above 19200)\n"
    "  --local            a caller at the console: COM0 and speed 0\n"
    "  --no-ansi          the caller's terminal has no ANSI colour\n"
    "  --chat             the caller wants to chat with the sysop\n"
    "  --sysop NAME       the sysop's name in the drop file\n"
    "  --carry            counters not given come from the record already there\n"
    "  --show PATH        print the record PATH (or DOOR_DIR's) as field: value lines\n"
    "  -h, --help         this text\n"
    "  --version          the program's version\n";

// A file that cannot be read or written, or a record the door would refuse.
constexpr int kFileProblem = 1;

// The caller record at `path`, or nothing with `error`.
std::optional<std::vector<std::uint8_t>> ReadRecord(const std::string& path, std::string& error) {
  const auto bytes = door_files::ReadWholeFile(path, door_files::kMaxRecordBytes, error);
  if (!bytes) return std::nullopt;
  return std::vector<std::uint8_t>(bytes->begin(), bytes->end());
}

// A path that cannot be examined counts as no directory, so Show goes on to read it as a file and
// the read reports the reason. stat follows links, so a link to a door directory works too.
bool IsDirectory(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Takes either a record file or a door directory; for a directory, LocateDoorFiles supplies the
// path of the record. Text goes to standard output only once the whole record has been decoded, so
// a refused record prints no partial fields.
int Show(const std::string& path) {
  std::string error;
  std::string recordPath = path;
  if (IsDirectory(path)) {
    const auto door = door_files::LocateDoorFiles(path, error);
    if (!door) {
      std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
      return kFileProblem;
    }
    recordPath = door->recordPath;
  }
  const auto record = ReadRecord(recordPath, error);
  const auto text = record ? taviron::record::ShowRecord(*record, error) : std::nullopt;
  if (!text) {
    // The path is put in front only when the file was read and its content was refused; after a
    // failed read, the message from ReadRecord is printed as it is.
    std::fprintf(stderr, "%s: %s%s\n", kProgram, record ? (recordPath + ": ").c_str() : "",
                 error.c_str());
    return kFileProblem;
  }
  std::fputs(text->c_str(), stdout);
  return 0;
}

// The four counters, by option and by field of the call.
struct Counter {
  // The option name as it is typed, without the leading dashes; it is compared with both the
  // parsed options and the names in `given`.
  const char* option;
  // A pointer to member, so the same table entry can set the counter in the new call and read it
  // from the last one.
  std::uint16_t door_files::Counters::*field;
};
// CallFromOptions and Write both loop over this table. A counter added here is parsed and carried
// by them, but also needs its rule in main and its line in the help.
constexpr Counter kCounters[] = {{"uploads", &door_files::Counters::uploads},
                                 {"downloads", &door_files::Counters::downloads},
                                 {"upload-kb", &door_files::Counters::uploadKB},
                                 {"download-kb", &door_files::Counters::downloadKB}};

// The call the options describe; nothing with `error` for a value out of
// shape. `given` collects the counters named, so --carry leaves them alone.
std::optional<door_files::HostCall> CallFromOptions(const cl::CommandLine& line,
                                                    std::vector<std::string>& given,
                                                    std::string& error) {
  namespace record = taviron::record;
  door_files::HostCall call;
  // ANSI starts switched on because the only option for it, --no-ansi, switches it off.
  call.ansi = true;
  const auto wholeNumber = [&](const cl::GivenOption& option, long min,
                               long max) -> std::optional<long> {
    std::string_view text = option.value;
    // A minus sign is taken off only where the range goes below zero; elsewhere it stays in the
    // text handed to WholeNumber.
    const bool negative = min < 0 && text.starts_with('-');
    if (negative) text.remove_prefix(1);
    // The digits are checked as a magnitude and the sign is put back at the end. With the range
    // -32768 to 32767, "-32768" is checked as 32768 against 1 to 32768 and passes, while "32768"
    // without the sign is over the maximum. "-0" is refused because a negative magnitude starts at
    // 1.
    const auto value =
        cl::WholeNumber(text, negative ? 1 : std::max(min, 0L), negative ? -min : max);
    if (!value) {
      error = "--" + option.name + " takes a whole number from " + std::to_string(min) + " to " +
              std::to_string(max) + ", not \"" + option.value + "\"";
      return std::nullopt;
    }
    return negative ? -*value : *value;
  };
  for (const cl::GivenOption& option : line.options) {
    const std::string& name = option.name;
    if (name == "name" || name == "city" || name == "sysop") {
      // The limits for name and city are the sizes of their record fields. FieldText applies them
      // to the converted bytes, not to the UTF-8 that was typed.
      const std::size_t field = name == "name"   ? door_files::kNameField
                                : name == "city" ? door_files::kCityField
                                                 : 255;
      const auto text = record::FieldText(option.value, field, "--" + name, error);
      if (!text) return std::nullopt;
      (name == "name" ? call.userName : name == "city" ? call.city : call.sysopName) = *text;
    } else if (name == "flags") {
      const auto flags = taviron::sysop_text::ReadFlagList(option.value, error);
      if (!flags) {
        error = "--flags: " + error;
        return std::nullopt;
      }
      call.flags = *flags;
    } else if (name == "level" || name == "today-kb" || name == "daily-limit") {
      // The range is exactly that of an unsigned 16-bit value, so the cast below cannot change the
      // number.
      const auto value = wholeNumber(option, 0, 65535);
      if (!value) return std::nullopt;
      (name == "level"      ? call.securityLevel
       : name == "today-kb" ? call.todayKB
                            : call.dailyLimitKB) = static_cast<std::uint16_t>(*value);
    } else if (name == "minutes") {
      const auto value = wholeNumber(option, -32768, 32767);
      if (!value) return std::nullopt;
      call.minutesLeft = static_cast<std::int16_t>(*value);
    } else if (name == "speed") {
      // The maximum is the largest unsigned 32-bit value, which keeps the cast exact; 0 is refused
      // here, as a caller without a line is given with --local.
      const auto value = wholeNumber(option, 1, 4294967295L);
      if (!value) return std::nullopt;
      call.speed = static_cast<std::uint32_t>(*value);
    } else if (name == "local") {
      call.comm = door_files::CommType::Local;
    } else if (name == "no-ansi") {
      call.ansi = false;
    } else if (name == "chat") {
      call.wantsChat = true;
    } else {
      // A name that matches no counter changes nothing here. That is how --carry passes through,
      // since Write looks for it itself.
      for (const Counter& counter : kCounters) {
        if (name != counter.option) continue;
        const auto value = wholeNumber(option, 0, 65535);
        if (!value) return std::nullopt;
        call.counters.*counter.field = static_cast<std::uint16_t>(*value);
        // Noted even when the value is 0, so --carry with --uploads 0 writes zero instead of the
        // old count.
        given.push_back(name);
      }
    }
  }
  // These three have no usable default. They are looked for after the loop, so a malformed value
  // is reported before a missing option.
  for (const char* needed : {"name", "level", "minutes"}) {
    if (!line.Has(needed)) {
      error = std::string("--") + needed + " is needed";
      return std::nullopt;
    }
  }
  if (line.Has("local") && line.Has("speed")) {
    error = "--local and --speed are two different lines";
    return std::nullopt;
  }
  return call;
}

// Both command-line checks come before any file is looked at, and every failure up to
// WriteDoorFiles returns with the door's files untouched.
int Write(const cl::CommandLine& line) {
  std::string error;
  std::vector<std::string> given;
  auto call = CallFromOptions(line, given, error);
  if (!call) return cl::RefuseCommandLine(kProgram, error, kUsage);
  if (line.operands.size() != 1)
    return cl::RefuseCommandLine(kProgram, "one DOOR_DIR is needed", kUsage);
  const std::string& doorDir = line.operands.front();
  const auto door = door_files::LocateDoorFiles(doorDir, error);
  if (!door) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return kFileProblem;
  }
  // With no record there yet, --carry is no error: counters that were not given keep the values
  // the call started with.
  if (line.Has("carry") && ::access(door->recordPath.c_str(), F_OK) == 0) {
    // The door wrote its counters back into this record at the end of the
    // last call; a record it would refuse is no start to carry on from.
    const auto before = ReadRecord(door->recordPath, error);
    door_files::HostCall last;
    // Stopping here leaves the refused record in place; going on would overwrite it and lose its
    // counters.
    if (!before || !door_files::DecodeHostRecord(*before, last, error)) {
      std::fprintf(stderr, "%s: %s%s\n", kProgram, before ? (door->recordPath + ": ").c_str() : "",
                   error.c_str());
      return kFileProblem;
    }
    // Only these four counters are carried; --today-kb and --daily-limit are not. If the old
    // record has 3 uploads and 7 downloads, --carry --uploads 5 writes 5 and 7.
    for (const Counter& counter : kCounters) {
      bool named = false;
      for (const std::string& name : given) named = named || name == counter.option;
      if (!named) call->counters.*counter.field = last.counters.*counter.field;
    }
  }
  if (!door_files::WriteDoorFiles(*door, *call, error)) {
    std::fprintf(stderr, "%s: %s\n", kProgram, error.c_str());
    return kFileProblem;
  }
  std::printf("wrote %s and %s\n", door->recordPath.c_str(), door->dropPath.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Every value option needs a branch or a counter entry in CallFromOptions, except --show, which
  // is dealt with before that function runs.
  static constexpr cl::OptionRule kRules[] = {{"name", cl::Takes::Value},
                                              {"city", cl::Takes::Value},
                                              {"level", cl::Takes::Value},
                                              {"flags", cl::Takes::Value},
                                              {"uploads", cl::Takes::Value},
                                              {"downloads", cl::Takes::Value},
                                              {"upload-kb", cl::Takes::Value},
                                              {"download-kb", cl::Takes::Value},
                                              {"today-kb", cl::Takes::Value},
                                              {"daily-limit", cl::Takes::Value},
                                              {"minutes", cl::Takes::Value},
                                              {"speed", cl::Takes::Value},
                                              {"local", cl::Takes::Nothing},
                                              {"no-ansi", cl::Takes::Nothing},
                                              {"chat", cl::Takes::Nothing},
                                              {"sysop", cl::Takes::Value},
                                              {"carry", cl::Takes::Nothing},
                                              {"show", cl::Takes::Value},
                                              cl::kHelpOption,
                                              cl::kVersionOption};
  int status = 0;
  const auto line = cl::ReadCommandLine(argc, argv, kRules, {kProgram, kUsage, kHelp}, status);
  // When no command line comes back, ReadCommandLine has already set the exit status to return.
  if (!line) return status;
  if (line->Has("show")) {
    // Exactly one option, known to include --show, means that the front option below is --show
    // itself.
    if (line->options.size() != 1 || !line->operands.empty())
      return cl::RefuseCommandLine(kProgram, "--show takes one PATH and nothing else", kUsage);
    return Show(line->options.front().value);
  }
  return Write(*line);
}
