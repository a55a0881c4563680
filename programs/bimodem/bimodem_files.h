// The files of the transfer program: the door's transfer list, the log it
// appends to, the upload directory, and the caller's line in raw mode.
#pragma once

#include <termios.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "layers/platform/dos_path.h"
#include "programs/bimodem/reporter.h"

namespace taviron::bimodem {

struct Outgoing {
  std::string hostPath;
  std::string dosName;  // as logged
};

// The files the list names: each line is a directory and a name or pattern,
// which matches only plain files of that directory. A file named twice is
// sent once.
std::vector<Outgoing> ReadList(const platform::DosPathResolver& resolver,
                               const std::string& listDosPath, Reporter& reporter);

// Appends one finished line, starting a line of its own if the log's last
// one has no end.
void AppendLog(const std::string& hostPath, const std::string& line, Reporter& reporter);

// Plain files of a directory with their sizes.
std::map<std::string, std::uintmax_t> Listing(const std::filesystem::path& directory);

// The line as a raw 8-bit channel while the transfers run; the door's own
// settings come back at the end.
class RawLine {
 public:
  explicit RawLine(const std::string& device);
  ~RawLine();
  RawLine(const RawLine&) = delete;
  RawLine& operator=(const RawLine&) = delete;
  int Descriptor() const { return fd_; }

 private:
  int fd_;
  bool isTerminal_ = false;
  termios saved_{};
};

}  // namespace taviron::bimodem
