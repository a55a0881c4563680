// bimodem: the transfer program that the door starts as BIMODEM in its
// BiModemDir, for Linux. It sends every file of the door's transfer list to
// the caller in one ZMODEM batch (one run of lrzsz's sz), then takes what the
// caller uploads (rz) into the upload directory, and appends one log line per
// file that arrived whole. DOS paths are resolved as the door resolves them,
// from the working directory the door starts it in. While it runs it shows
// its progress on the door's local terminal, or, when its standard output is
// no terminal, writes a line per file to the system log.
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "layers/command_line/command_line.h"
#include "layers/file_layouts/transfer_log_line.h"
#include "layers/node_check/door_config.h"
#include "layers/platform/dos_path.h"
#include "layers/platform/linux/files/linux_files.h"
#include "layers/platform/linux/linux_system_log.h"
#include "layers/process/poll_timeout.h"
#include "programs/bimodem/bimodem_files.h"
#include "programs/bimodem/protocol_run.h"
#include "programs/bimodem/reporter.h"
#include "programs/bimodem/transfer_watch.h"
#include "programs/bimodem/zmodem_frames.h"

namespace fs = std::filesystem;
using taviron::platform::DosPathResolver;
using namespace taviron::bimodem;
using taviron::bbs_files::transfer_log::LogDate;
using taviron::bbs_files::transfer_log::LogLine;

namespace {

namespace cl = taviron::command_line;

constexpr char kProgram[] = "bimodem";

constexpr const char* kUsage =
    "usage: bimodem [/U @LIST] [--log DOSPATH] [--line DEVICE] [--uploads DOSPATH] "
    "[--wait SECONDS] [--escape]\n";

constexpr const char* kHelp =
    "Sends the files of a transfer list to the caller with ZMODEM (lrzsz's sz), then\n"
    "receives the caller's uploads (rz), and appends a line per file moved to the log.\n"
    "\n"
    "  /U @LIST          the transfer list (a DOS path); without it nothing is sent\n"
    "  --log DOSPATH     the log to append to (the log that TAVIRON.CFG in the\n"
    "                    working directory names, else C:\\BIMODEM\\BIMODEM.LOG)\n"
    "  --line DEVICE     the caller's line (the COM1 entry here, else /dev/ttyS0)\n"
    "  --uploads DOSPATH where uploads go (C:\\BBS\\UPLOADS)\n"
    "  --wait SECONDS    how long the caller's program may take to answer (30)\n"
    "  --escape          control characters escaped both ways (sz -e, rz -e), for\n"
    "                    a host that changes them on the line (LF to CR LF)\n"
    "  -h, --help        this text\n"
    "  --version         the program's version\n"
    "Each option's value may also follow an equals sign (--wait=60).\n"
    "\n"
    "While it runs it shows its progress in rows 19 to 24 of the terminal on its\n"
    "standard output; when that is no terminal it writes a line per file, and its\n"
    "messages, to the system log (ident taviron) instead.\n"
    "\n"
    "Exit status: 0 when everything went, 1 when a file did not or nobody answered,\n"
    "2 for a wrong command line or a line that cannot be opened.\n";

// The longest --wait: a day.
constexpr long kLongestWait = 86400;

struct Options {
  std::string list;  // DOS path of the transfer list, empty for none
  std::string log;   // DOS path of the log, empty for the door's
  // Host device; by default the COM1 entry of the working directory, or /dev/ttyS0.
  std::string line;
  std::string uploads = "C:\\BBS\\UPLOADS";
  int waitSeconds = 30;
  // Both sides escape every control character, so a line that turns LF into
  // CR LF or eats XON and XOFF carries the session unharmed.
  bool escape = false;
  bool help = false;
  bool version = false;
};

std::optional<Options> Parse(int argc, char** argv, std::string& error) {
  static constexpr cl::OptionRule kRules[] = {
      {"log", cl::Takes::Value},  {"line", cl::Takes::Value},     {"uploads", cl::Takes::Value},
      {"wait", cl::Takes::Value}, {"escape", cl::Takes::Nothing}, cl::kHelpOption,
      cl::kVersionOption};
  const auto line = cl::Parse(std::vector<std::string>(argv + 1, argv + argc), kRules, error);
  if (!line) return std::nullopt;
  Options options;
  options.help = line->Has("help");
  options.version = line->Has("version");
  for (const cl::GivenOption& option : line->options) {
    if (option.name == "log") options.log = option.value;
    if (option.name == "line") options.line = option.value;
    if (option.name == "uploads") options.uploads = option.value;
    if (option.name == "escape") options.escape = true;
    if (option.name == "wait") {
      const auto seconds = cl::WholeNumber(option.value, 1, kLongestWait);
      if (!seconds) {
        error = "--wait takes whole seconds from 1 to " + std::to_string(kLongestWait) +
                ", not \"" + option.value + "\"";
        return std::nullopt;
      }
      options.waitSeconds = static_cast<int>(*seconds);
    }
  }
  // The door's own form: "/U @LIST", as on DOS.
  const std::vector<std::string>& words = line->operands;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if ((words[i] == "/U" || words[i] == "/u") && i + 1 < words.size() &&
        words[i + 1].starts_with("@")) {
      options.list = words[++i].substr(1);
    } else if (words[i] == "/U" || words[i] == "/u") {
      error = "/U needs @LIST";
      return std::nullopt;
    } else {
      error = "unexpected argument " + words[i];
      return std::nullopt;
    }
  }
  return options;
}

std::string Now() {
  return LogDate(std::time(nullptr));
}

std::string Clock(long seconds) {
  char text[64];
  std::snprintf(text, sizeof text, "%02ld:%02ld:%02ld", seconds / 3600, seconds / 60 % 60,
                seconds % 60);
  return text;
}

// The caller's program needs a moment after the batch of downloads to be
// ready for the uploads; a session opened too early has its first header
// swallowed by the program that is just ending. The wait ends early when the
// caller's sender opens the uploads (its ZRQINIT): its program is ready then.
// What is read meanwhile is the ended session's rest or that opening; rz
// needs neither, since it sends its ZRINIT unasked.
void BetweenSessions(int line) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
  taviron::bimodem::ZmodemFrames frames;
  for (int left; (left = taviron::process::MillisecondsUntil(until)) > 0;) {
    pollfd fd{line, POLLIN, 0};
    const int ready = ::poll(&fd, 1, left);
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0 || !(fd.revents & POLLIN)) return;  // quiet, or the line is gone
    char bytes[512];
    const ssize_t got = ::read(line, bytes, sizeof bytes);
    if (got < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    if (got <= 0) return;
    for (const auto& event : frames.Feed({bytes, static_cast<std::size_t>(got)})) {
      if (event.kind == taviron::bimodem::ZmodemEvent::Kind::Header &&
          event.type == taviron::bimodem::kZrqinit)
        return;
    }
  }
}

struct Run {
  const DosPathResolver& resolver;
  const Options& options;
  int line;
  std::string logPath;
  Reporter& reporter;
};

// Sends `files` in one batch and logs each that arrived whole; false when a
// file did not. `answered` tells whether the caller's program said anything.
bool SendAll(const Run& run, const std::vector<Outgoing>& files, bool& answered) {
  std::vector<std::string> arguments = {"sz", "-b", "-q"};
  if (run.options.escape) arguments.push_back("-e");
  std::vector<std::string> names;
  for (const Outgoing& file : files) {
    arguments.push_back(file.hostPath);
    names.push_back(file.dosName);
  }
  TransferWatch watch(run.reporter, true, names);
  const ProtocolResult sent = RunOverLine(run.line, arguments, run.resolver.WorkingDirectory(),
                                          run.options.waitSeconds, watch);
  answered = sent.answered;
  std::vector<bool> whole(files.size(), false);
  const std::vector<TrackedFile>& tracked = watch.Tracker().Files();
  for (std::size_t i = 0; i < tracked.size(); ++i) {
    const int match = watch.Matches()[i];
    if (tracked[i].state != TrackedFile::State::Whole || match < 0) continue;
    const Outgoing& file = files[static_cast<std::size_t>(match)];
    const long seconds = std::lround(tracked[i].Seconds());
    AppendLog(run.logPath, LogLine(Now(), 'S', tracked[i].position, seconds, file.dosName),
              run.reporter);
    run.reporter.FileDone("sent " + file.dosName + ", " + std::to_string(tracked[i].position) +
                          " bytes in " + Clock(seconds));
    whole[static_cast<std::size_t>(match)] = true;
  }
  // One message for all of them, so that none hides another on the display.
  std::vector<std::string> unsent;
  for (std::size_t i = 0; i < files.size(); ++i) {
    if (!whole[i]) unsent.push_back(files[i].dosName);
  }
  if (unsent.size() == 1) run.reporter.Message(unsent.front() + " was not sent");
  if (unsent.size() > 1) {
    std::string message = std::to_string(unsent.size()) + " files were not sent:";
    for (const std::string& name : unsent) message += " " + name;
    run.reporter.Message(message);
  }
  return unsent.empty();
}

// Takes the caller's uploads; 0, or 1 when a session broke off.
int ReceiveAll(const Run& run, bool downloadsFailed) {
  const fs::path uploads = run.resolver.Resolve(run.options.uploads);
  std::error_code error;
  fs::create_directories(uploads, error);
  const std::map<std::string, std::uintmax_t> before = Listing(uploads);
  TransferWatch watch(run.reporter, false, {});
  // -E keeps files already there (a new upload gets a new name); -u keeps
  // the names' capitals as DOS callers send them; -R refuses names that
  // would make a directory or a hidden file. A SHELL naming a restricted
  // shell makes rz leave out the file mode the sender asks for (a caller
  // could otherwise leave a set-user-ID program behind); the modes are set
  // plainly afterwards as well, whatever rz did.
  std::vector<std::string> arguments = {"rz", "-b", "-q", "-E", "-u", "-R"};
  if (run.options.escape) arguments.push_back("-e");
  const ProtocolResult received =
      RunOverLine(run.line, arguments, uploads.string(), run.options.waitSeconds, watch,
                  {{"SHELL", "/bin/rksh"}});
  std::map<std::string, std::uintmax_t> arrived;
  for (const auto& [name, size] : Listing(uploads)) {
    if (before.contains(name)) continue;
    arrived[name] = size;
    std::error_code ignored;
    fs::permissions(uploads / name,
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                        fs::perms::others_read,
                    fs::perm_options::replace, ignored);
  }
  if (!received.succeeded) {
    // rz reports the session, not the file: a file of a broken session may be
    // cut short, so none of them is logged.
    for (const auto& [name, size] : arrived) {
      run.reporter.Message(name + " was not received whole");
    }
    return received.answered || downloadsFailed ? 1 : 0;
  }
  std::uintmax_t total = 0;
  for (const auto& [name, size] : arrived) total += size;
  for (const auto& [name, size] : arrived) {
    // rz times the whole session; each file gets its share by size.
    const double share = total == 0 ? 1.0 / double(arrived.size()) : double(size) / double(total);
    const long seconds = std::lround(received.seconds * share);
    const std::string dosName = run.options.uploads + "\\" + name;
    AppendLog(run.logPath, LogLine(Now(), 'R', size, seconds, dosName), run.reporter);
    run.reporter.FileDone("received " + dosName + ", " + std::to_string(size) + " bytes in " +
                          Clock(seconds));
  }
  return downloadsFailed ? 1 : 0;
}

// The log the door reads: value 6 of TAVIRON.CFG in the working directory,
// where the door starts the program; the old default without one.
std::string DoorsLog(const DosPathResolver& resolver) {
  taviron::platform::linux_host::LinuxFileSystem files(resolver);
  if (auto reader = files.OpenText(taviron::node_check::kConfigFileName)) {
    if (auto values = taviron::node_check::ReadConfigValues(*reader)) return (*values)[5];
  }
  return "C:\\BIMODEM\\BIMODEM.LOG";
}

int Transfer(const Options& options, Reporter& reporter) {
  const DosPathResolver resolver("");
  // As the door opens port 1: its COM1 entry, else the first serial port.
  std::string device = options.line;
  if (device.empty()) {
    device = resolver.WorkingDirectory() + "/COM1";
    std::error_code missing;
    if (!fs::exists(fs::symlink_status(device, missing))) device = "/dev/ttyS0";
  }
  RawLine line(device);
  if (line.Descriptor() < 0) {
    reporter.Message("cannot open the line " + device + ": " + std::strerror(errno));
    return 2;
  }
  const std::string log = options.log.empty() ? DoorsLog(resolver) : options.log;
  const Run run{resolver, options, line.Descriptor(), resolver.Resolve(log), reporter};
  const std::vector<Outgoing> files =
      options.list.empty() ? std::vector<Outgoing>() : ReadList(resolver, options.list, reporter);
  bool downloadsFailed = false;
  if (!files.empty()) {
    bool answered = false;
    downloadsFailed = !SendAll(run, files, answered);
    if (!answered) {
      // Nobody speaks ZMODEM at the other end: the uploads would fare no better.
      reporter.Message("nobody answered");
      return 1;
    }
    BetweenSessions(run.line);
  }
  return ReceiveAll(run, downloadsFailed);
}

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  const std::optional<Options> options = Parse(argc, argv, error);
  if (const auto answer =
          cl::AnswerCommonOptions({kProgram, kUsage, kHelp}, options && options->help,
                                  options && options->version, options.has_value(), error))
    return *answer;
  taviron::platform::linux_host::LinuxSystemLog log;
  const std::unique_ptr<Reporter> reporter = ReporterForStandardOutput(log);
  const int status = Transfer(*options, *reporter);
  reporter->Finish();
  return status;
}
