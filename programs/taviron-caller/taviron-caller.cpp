// taviron-caller LINE [--downloads DIR] [--uploads DIR] | --help | --version: a caller's
// terminal for trying the door. It connects this terminal to LINE (the
// caller's end of the modem line, for example one end of a socat pair),
// shows the BBS's code page 437 bytes as Unicode, and answers ZMODEM the way
// terminal programs of the time did: when the BBS starts sending, rz receives
// into the download directory; when the BBS waits for uploads, sz sends the
// files of the upload directory, or the upload is cancelled when there are
// none. Ctrl-] leaves.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "layers/command_line/command_line.h"
#include "layers/platform/linux/files/write_all.h"
#include "layers/platform/linux/terminal/cp437.h"
#include "layers/process/child_process.h"
#include "programs/taviron-caller/ansi_bbs.h"
#include "programs/taviron-caller/zmodem_watch.h"

namespace fs = std::filesystem;

namespace {

using taviron::platform::linux_host::WriteAll;

constexpr char kQuitKey = 0x1D;  // Ctrl-]
constexpr int kHeldBytesWaitMs = 100;

void Say(std::string_view text) {
  WriteAll(1, "\r\n\x1b[0;36m[");
  WriteAll(1, text);
  WriteAll(1, "]\x1b[0m\r\n");
}

// Bytes from the BBS as this terminal shows them: control codes as they are
// (clearing the screen homes the cursor, as on a BBS terminal), everything
// from 128 up as its code page 437 glyph.
std::string Shown(std::string_view bytes) {
  static taviron::caller::AnsiBbsTranslation bbs;
  std::string text;
  for (unsigned char byte : bbs.Translate(bytes)) {
    if (byte < 0x80) {
      text += static_cast<char>(byte);
    } else {
      text += taviron::platform::linux_host::Cp437ToUtf8(byte);
    }
  }
  return text;
}

// Keys typed here as the BBS expects them: UTF-8 turned back into code page
// 437, and the DEL that terminals send for Backspace made the PC's Backspace.
std::string Typed(std::string_view bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    if (lead == 0x7F) {
      out += '\b';
      continue;
    }
    if (lead < 0x80) {
      out += static_cast<char>(lead);
      continue;
    }
    const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
    if (length == 1 || i + length > bytes.size()) continue;
    char32_t code = lead & (0x3F >> (length - 1));
    for (std::size_t k = 1; k < length; ++k) code = (code << 6) | (bytes[i + k] & 0x3F);
    i += length - 1;
    if (const auto byte = taviron::platform::linux_host::UnicodeToCp437(code)) out += char(*byte);
  }
  return out;
}

class TerminalMode {
 public:
  TerminalMode() : active_(::tcgetattr(0, &saved_) == 0) {}
  ~TerminalMode() { Cooked(); }
  void Raw() {
    if (!active_) return;
    termios raw = saved_;
    ::cfmakeraw(&raw);
    ::tcsetattr(0, TCSANOW, &raw);
  }
  void Cooked() {
    if (active_) ::tcsetattr(0, TCSANOW, &saved_);
  }

 private:
  termios saved_{};
  bool active_;
};

// Runs an lrzsz program with its standard input and output on the line and
// its messages on this terminal; its exit code.
int RunOnLine(int line, const std::vector<std::string>& arguments, const fs::path& directory) {
  taviron::process::ChildSetup setup;
  setup.program = arguments.front();
  setup.argv = arguments;
  setup.directory = directory.string();
  setup.standardInput = setup.standardOutput = line;
  setup.standardError = taviron::process::kSameAsParent;
  setup.grouping = taviron::process::Grouping::Shared;
  std::string error;
  taviron::process::ChildProcess program = taviron::process::ChildProcess::Start(setup, error);
  if (!program.Started()) return -1;
  return taviron::process::ExitCode(program.WaitForExit());
}

std::vector<std::string> FilesIn(const fs::path& directory) {
  std::vector<std::string> files;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(directory, error)) {
    if (entry.is_regular_file(error)) files.push_back(entry.path().string());
  }
  return files;
}

}  // namespace

constexpr char kProgram[] = "taviron-caller";
constexpr char kUsage[] = "usage: taviron-caller [--downloads DIR] [--uploads DIR] LINE\n";
constexpr char kHelp[] =
    "A caller's terminal on LINE (a serial device or pseudo-terminal): shows the\n"
    "door's ANSI screens, sends the keys typed, and answers ZMODEM with lrzsz.\n"
    "  --downloads DIR    where received files go (default: the current directory)\n"
    "  --uploads DIR      files offered when the door asks for uploads\n"
    "  -h, --help         this text\n"
    "  --version          the program's version\n";

int main(int argc, char** argv) {
  namespace cl = taviron::command_line;
  static constexpr cl::OptionRule kRules[] = {{"downloads", cl::Takes::Value},
                                              {"uploads", cl::Takes::Value},
                                              cl::kHelpOption,
                                              cl::kVersionOption};
  int status = 0;
  const auto given = cl::ReadCommandLine(argc, argv, kRules, {kProgram, kUsage, kHelp}, status);
  if (!given) return status;
  fs::path downloads = fs::current_path();
  fs::path uploads;
  for (const cl::GivenOption& option : given->options)
    (option.name == "downloads" ? downloads : uploads) = option.value;
  if (given->operands.size() != 1)
    return cl::RefuseCommandLine(kProgram, "one LINE is needed", kUsage);
  const std::string& device = given->operands.front();
  const int line = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (line < 0) {
    std::fprintf(stderr, "taviron-caller: cannot open %s: %s\n", device.c_str(),
                 std::strerror(errno));
    return 1;
  }
  TerminalMode terminal;
  terminal.Raw();
  Say("caller's terminal on " + device + ", Ctrl-] leaves");

  taviron::caller::ZmodemWatch zmodem;
  while (true) {
    pollfd fds[2] = {{0, POLLIN, 0}, {line, POLLIN, 0}};
    // Bytes held as the possible start of a ZMODEM header are shown once the
    // line has been quiet for a moment.
    const int ready = ::poll(fds, 2, zmodem.Holding() ? kHeldBytesWaitMs : -1);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    if (ready == 0) {
      WriteAll(1, Shown(zmodem.Release()));
      continue;
    }
    char buffer[4096];
    if (fds[0].revents & (POLLIN | POLLHUP)) {
      const ssize_t got = ::read(0, buffer, sizeof buffer);
      if (got <= 0 || std::memchr(buffer, kQuitKey, static_cast<std::size_t>(got))) break;
      WriteAll(line, Typed(std::string_view(buffer, static_cast<std::size_t>(got))));
    }
    if (!(fds[1].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    const ssize_t got = ::read(line, buffer, sizeof buffer);
    if (got <= 0) {
      Say("the line is closed; press a key");
      char key;
      terminal.Raw();
      [[maybe_unused]] const ssize_t ignored = ::read(0, &key, 1);
      break;
    }
    const taviron::caller::ZmodemWatch::Seen seen =
        zmodem.Take(std::string_view(buffer, static_cast<std::size_t>(got)));
    WriteAll(1, Shown(seen.shown));
    if (seen.header == taviron::caller::ZmodemHeader::None) continue;
    terminal.Cooked();
    if (seen.header == taviron::caller::ZmodemHeader::SenderStart) {
      Say("ZMODEM download: receiving into " + downloads.string());
      const int status = RunOnLine(line, {"rz", "-b", "-u", "-E"}, downloads);
      Say(status == 0 ? "download done" : "download failed");
    } else if (std::vector<std::string> files =
                   uploads.empty() ? std::vector<std::string>() : FilesIn(uploads);
               !files.empty()) {
      Say("ZMODEM upload: sending the files of " + uploads.string());
      files.insert(files.begin(), {"sz", "-b"});
      const int status = RunOnLine(line, files, uploads);
      Say(status == 0 ? "upload done" : "upload failed");
    } else {
      WriteAll(line, taviron::caller::kZmodemCancel);
      Say("the BBS waits for uploads; none to send, cancelled");
    }
    terminal.Raw();
  }
  terminal.Cooked();
  WriteAll(1, "\r\n");
  return 0;
}
