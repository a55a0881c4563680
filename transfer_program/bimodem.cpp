// bimodem: the transfer program that the door starts as BIMODEM in its
// BiModemDir, for Linux. It sends the files of the door's transfer list to
// the caller with ZMODEM (lrzsz's sz, one run per file), then takes what the
// caller uploads (rz) into the upload directory, and appends one log line per
// file that arrived whole. DOS paths are resolved as the door resolves them,
// from the working directory the door starts it in.
//
//   bimodem [/U @LIST] [--log=DOSPATH] [--line=DEVICE] [--uploads=DOSPATH]
//           [--wait=SECONDS]
#include <fcntl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "platform/dos_path.h"
#include "platform/linux/linux_files.h"
#include "transfer_program/bimodem_log.h"
#include "transfer_program/protocol_run.h"

namespace fs = std::filesystem;
using taviron::platform::DosPathResolver;

namespace {

struct Options {
  std::string list;  // DOS path of the transfer list, empty for none
  std::string log = "C:\\BIMODEM\\BIMODEM.LOG";
  // Host device; by default the COM1 entry of the working directory, or /dev/ttyS0.
  std::string line;
  std::string uploads = "C:\\BBS\\UPLOADS";
  int waitSeconds = 30;
};

struct Outgoing {
  std::string hostPath;
  std::string dosName;  // as logged
};

std::optional<Options> Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "/U" || arg == "/u") {
      if (i + 1 >= argc || argv[i + 1][0] != '@') return std::nullopt;
      options.list = argv[++i] + 1;
    } else if (arg.starts_with("--log=")) {
      options.log = arg.substr(6);
    } else if (arg.starts_with("--line=")) {
      options.line = arg.substr(7);
    } else if (arg.starts_with("--uploads=")) {
      options.uploads = arg.substr(10);
    } else if (arg.starts_with("--wait=")) {
      options.waitSeconds = std::max(1, std::atoi(arg.c_str() + 7));
    } else {
      return std::nullopt;
    }
  }
  return options;
}

std::string Trimmed(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\r')) text.pop_back();
  const std::size_t first = text.find_first_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first);
}

// The files the list names: each line is a directory and a name or pattern,
// which matches only plain files of that directory. A file named twice is
// sent once.
std::vector<Outgoing> ReadList(const DosPathResolver& resolver, const std::string& listDosPath) {
  std::vector<Outgoing> files;
  std::ifstream list(resolver.Resolve(listDosPath), std::ios::binary);
  if (!list) {
    std::fprintf(stderr, "BIMODEM: cannot read the list %s\n", listDosPath.c_str());
    return files;
  }
  std::set<std::string> seen;
  taviron::platform::linux_host::LinuxDirSearch search(resolver);
  for (std::string line; std::getline(list, line);) {
    const std::string entry = Trimmed(line);
    if (entry.empty()) continue;
    const std::size_t separator = entry.find_last_of("\\/");
    const std::string directory =
        separator == std::string::npos ? "" : entry.substr(0, separator + 1);
    for (std::string name = search.MatchFirst(entry); !name.empty(); name = search.MatchNext()) {
      Outgoing file{resolver.Resolve(directory + name), directory + name};
      if (seen.insert(file.hostPath).second) files.push_back(std::move(file));
    }
  }
  return files;
}

void AppendLog(const std::string& hostPath, const std::string& line) {
  bool needsLineEnd = false;
  {
    std::ifstream old(hostPath, std::ios::binary | std::ios::ate);
    if (old && old.tellg() > 0) {
      old.seekg(-1, std::ios::end);
      needsLineEnd = old.get() != '\n';
    }
  }
  std::ofstream log(hostPath, std::ios::binary | std::ios::app);
  if (needsLineEnd) log << "\r\n";
  log << line;
  if (!log) std::fprintf(stderr, "BIMODEM: cannot write the log %s\n", hostPath.c_str());
}

std::string Now() {
  return taviron::tools::LogDate(std::time(nullptr));
}

long WholeSeconds(double seconds) {
  return std::lround(seconds);
}

// Plain files of the upload directory with their sizes.
std::map<std::string, std::uintmax_t> Listing(const fs::path& directory) {
  std::map<std::string, std::uintmax_t> files;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    if (entry.is_regular_file(error))
      files[entry.path().filename().string()] = entry.file_size(error);
  }
  return files;
}

// Each file is a ZMODEM session of its own. The caller's program needs a
// moment after one session to be ready for the next; a session opened too
// early has its first header swallowed by the program that is just ending.
void BetweenSessions(bool afterAnother) {
  if (afterAnother) std::this_thread::sleep_for(std::chrono::milliseconds(500));
}

// The line as a raw 8-bit channel while the transfers run; the door's own
// settings come back at the end.
class RawLine {
 public:
  explicit RawLine(const std::string& device)
      : fd_(::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK)) {
    if (fd_ < 0) return;
    ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
    if (::tcgetattr(fd_, &saved_) == 0) {
      isTerminal_ = true;
      termios raw = saved_;
      raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR |
                                            ICRNL | IXON | IXOFF);
      raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
      raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
      raw.c_cc[VMIN] = 1;
      raw.c_cc[VTIME] = 0;
      ::tcsetattr(fd_, TCSANOW, &raw);
    }
  }
  ~RawLine() {
    if (fd_ < 0) return;
    if (isTerminal_) {
      ::tcdrain(fd_);
      ::tcsetattr(fd_, TCSANOW, &saved_);
    }
    ::close(fd_);
  }
  RawLine(const RawLine&) = delete;
  RawLine& operator=(const RawLine&) = delete;
  int Descriptor() const { return fd_; }

 private:
  int fd_;
  bool isTerminal_ = false;
  termios saved_{};
};

}  // namespace

int main(int argc, char** argv) {
  const std::optional<Options> options = Parse(argc, argv);
  if (!options) {
    std::fprintf(stderr,
                 "usage: bimodem [/U @LIST] [--log=DOSPATH] [--line=DEVICE] "
                 "[--uploads=DOSPATH] [--wait=SECONDS]\n");
    return 2;
  }
  const DosPathResolver resolver("");
  // As the door opens port 1: its COM1 entry, else the first serial port.
  std::string device = options->line;
  if (device.empty()) {
    device = resolver.WorkingDirectory() + "/COM1";
    std::error_code missing;
    if (!fs::exists(fs::symlink_status(device, missing))) device = "/dev/ttyS0";
  }
  RawLine line(device);
  if (line.Descriptor() < 0) {
    std::fprintf(stderr, "BIMODEM: cannot open the line %s\n", device.c_str());
    return 2;
  }
  const std::string logPath = resolver.Resolve(options->log);
  const std::vector<Outgoing> files =
      options->list.empty() ? std::vector<Outgoing>() : ReadList(resolver, options->list);

  bool failed = false;
  bool callerAnswers = true;
  for (std::size_t i = 0; i < files.size(); ++i) {
    const Outgoing& file = files[i];
    BetweenSessions(i > 0);
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file.hostPath, error);
    std::fprintf(stderr, "BIMODEM: sending %s\n", file.dosName.c_str());
    const taviron::tools::ProtocolResult sent =
        taviron::tools::RunOverLine(line.Descriptor(), {"sz", "-b", "-q", file.hostPath},
                                    resolver.WorkingDirectory(), options->waitSeconds);
    if (sent.succeeded && !error) {
      AppendLog(logPath, taviron::tools::LogLine(Now(), 'S', size, WholeSeconds(sent.seconds),
                                                 file.dosName));
    } else {
      failed = true;
      std::fprintf(stderr, "BIMODEM: %s was not sent\n", file.dosName.c_str());
    }
    if (!sent.answered) {
      // Nobody speaks ZMODEM at the other end: the other files would fare no better.
      callerAnswers = false;
      break;
    }
  }
  if (!callerAnswers) return 1;

  const fs::path uploads = resolver.Resolve(options->uploads);
  std::error_code error;
  fs::create_directories(uploads, error);
  BetweenSessions(!files.empty());
  const std::map<std::string, std::uintmax_t> before = Listing(uploads);
  std::fprintf(stderr, "BIMODEM: waiting for uploads into %s\n", options->uploads.c_str());
  // -E keeps files already there (a new upload gets a new name); -u keeps
  // the names' capitals as DOS callers send them; -R refuses names that
  // would make a directory or a hidden file. A SHELL naming a restricted
  // shell makes rz leave out the file mode the sender asks for (a caller
  // could otherwise leave a set-user-ID program behind); the modes are set
  // plainly afterwards as well, whatever rz did.
  const taviron::tools::ProtocolResult received =
      taviron::tools::RunOverLine(line.Descriptor(), {"rz", "-b", "-q", "-E", "-u", "-R"},
                                  uploads.string(), options->waitSeconds, {{"SHELL", "/bin/rksh"}});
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
      std::fprintf(stderr, "BIMODEM: %s was not received whole\n", name.c_str());
    }
    return received.answered || failed ? 1 : 0;
  }
  std::uintmax_t total = 0;
  for (const auto& [name, size] : arrived) total += size;
  for (const auto& [name, size] : arrived) {
    // rz times the whole session; each file gets its share by size.
    const double share = total == 0 ? 1.0 / arrived.size() : double(size) / double(total);
    AppendLog(logPath,
              taviron::tools::LogLine(Now(), 'R', size, WholeSeconds(received.seconds * share),
                                      options->uploads + "\\" + name));
  }
  return failed ? 1 : 0;
}
