// The transfer list, the log, the upload directory and the line.
#include "programs/bimodem/bimodem_files.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <set>

#include "layers/platform/linux/files/linux_files.h"
#include "layers/platform/trim.h"

namespace fs = std::filesystem;

namespace taviron::bimodem {

// Turns the entries of the DOS list into host files to send, lists a directory's plain files,
// appends finished lines to the log, and holds the caller's line in raw mode. The reading and
// logging functions keep no state between calls and tell the Reporter when a list cannot be read
// or a log cannot be written. RawLine owns its descriptor, so it has to outlive every transfer
// that uses the number it hands out.
std::vector<Outgoing> ReadList(const platform::DosPathResolver& resolver,
                               const std::string& listDosPath, Reporter& reporter) {
  std::vector<Outgoing> files;
  const std::string listPath = resolver.Resolve(listDosPath);
  // Streams need not set errno, so it is cleared first; a failure that leaves it 0 is reported as
  // EIO.
  errno = 0;
  std::ifstream list(listPath, std::ios::binary);
  if (!list) {
    reporter.Message("cannot read the list " + listDosPath + " (" + listPath + ": " +
                     std::strerror(errno != 0 ? errno : EIO) + ")");
    return files;
  }
  std::set<std::string> seen;
  platform::linux_host::LinuxDirSearch search(resolver);
  for (std::string line; std::getline(list, line);) {
    // Blanks and a DOS line end cut from the entry.
    const std::string entry(platform::Trim(platform::TrimEnd(line, " \r")));
    if (entry.empty()) continue;
    // The search yields names without their directory, so it is put back: C:\GAMES\*.ZIP keeps
    // "C:\GAMES\" for each match.
    const std::size_t separator = entry.find_last_of("\\/");
    const std::string directory =
        separator == std::string::npos ? "" : entry.substr(0, separator + 1);
    for (std::string name = search.MatchFirst(entry); !name.empty(); name = search.MatchNext()) {
      Outgoing file{resolver.Resolve(directory + name), directory + name};
      // The resolved host path is the key, so two DOS spellings of one file count once; the first
      // mention sets its place in the batch.
      if (seen.insert(file.hostPath).second) files.push_back(std::move(file));
    }
  }
  return files;
}

void AppendLog(const std::string& hostPath, const std::string& line, Reporter& reporter) {
  bool needsLineEnd = false;
  {
    // Opened at the end, so tellg() gives the size; a missing or empty log skips the seek to its
    // last byte.
    std::ifstream old(hostPath, std::ios::binary | std::ios::ate);
    if (old && old.tellg() > 0) {
      old.seekg(-1, std::ios::end);
      needsLineEnd = old.get() != '\n';
    }
  }
  errno = 0;
  std::ofstream log(hostPath, std::ios::binary | std::ios::app);
  if (needsLineEnd) log << "\r\n";
  log << line;
  // Flushed before the test, since a full disk may only show once the buffer is written out.
  log.flush();
  if (!log)
    reporter.Message("cannot write the log " + hostPath + ": " +
                     std::strerror(errno != 0 ? errno : EIO));
}

std::map<std::string, std::uintmax_t> Listing(const fs::path& directory) {
  std::map<std::string, std::uintmax_t> files;
  std::error_code error;
  // With the error code, a directory that cannot be opened gives an empty map rather than an
  // exception.
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    if (entry.is_regular_file(error))
      files[entry.path().filename().string()] = entry.file_size(error);
  }
  return files;
}

// O_NONBLOCK keeps open() from waiting for carrier on a serial line; it is taken off again once
// the line is open.
RawLine::RawLine(const std::string& device)
    : fd_(::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK)) {
  if (fd_ < 0) return;
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
  // Fails on anything but a terminal, which then stays as it is and has no settings to restore.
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

RawLine::~RawLine() {
  if (fd_ < 0) return;
  // Output is drained before the old settings return, or the last bytes could leave under the
  // door's output processing.
  if (isTerminal_) {
    ::tcdrain(fd_);
    ::tcsetattr(fd_, TCSANOW, &saved_);
  }
  ::close(fd_);
}

}  // namespace taviron::bimodem
