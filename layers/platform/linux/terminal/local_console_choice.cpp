// The local console decision. The facts are gathered with fstat and stat;
// the choice itself is a plain function of them. /dev/tty and /dev/console
// are indirect names (major 5): their st_rdev says nothing about the
// terminal behind them, which TIOCGDEV reports.
#include "layers/platform/linux/terminal/local_console_choice.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace taviron::platform::linux_host {

namespace {

constexpr unsigned kIndirectTtyMajor = 5;  // /dev/tty, /dev/console, /dev/ptmx

DeviceFacts FromStat(const struct stat& info) {
  DeviceFacts facts;
  facts.present = true;
  facts.character = S_ISCHR(info.st_mode);
  facts.rdev = info.st_rdev;
  facts.dev = info.st_dev;
  facts.ino = info.st_ino;
  return facts;
}

bool Indirect(const DeviceFacts& facts) {
  return facts.character && major(facts.rdev) == kIndirectTtyMajor;
}

// Replaces an indirect device number by the one of the terminal behind it.
void ResolveIndirect(int fd, DeviceFacts& facts) {
  unsigned int real = 0;
  if (::ioctl(fd, TIOCGDEV, &real) != 0) return;
  // The 32-bit encoding of stat's device numbers: the low byte of the minor,
  // 12 bits of major, then the rest of the minor.
  facts.rdev = makedev((real >> 8) & 0xfffU, (real & 0xffU) | ((real >> 12) & 0xfff00U));
}

}  // namespace

bool SameDevice(const DeviceFacts& a, const DeviceFacts& b) {
  if (!a.present || !b.present) return false;
  if (a.character != b.character) return false;
  if (a.character) return a.rdev == b.rdev;
  return a.dev == b.dev && a.ino == b.ino;
}

LocalConsole ChooseLocalConsole(const DeviceFacts& input, const DeviceFacts& output,
                                std::span<const DeviceFacts> lines) {
  if (!input.terminal || !output.terminal) return LocalConsole::NoTerminal;
  for (const DeviceFacts& line : lines) {
    if (SameDevice(line, input) || SameDevice(line, output)) return LocalConsole::TerminalIsLine;
  }
  return LocalConsole::Terminal;
}

DeviceFacts FactsOfDescriptor(int fd) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return {};
  DeviceFacts facts = FromStat(info);
  facts.terminal = ::isatty(fd) == 1;
  if (facts.terminal && Indirect(facts)) ResolveIndirect(fd, facts);
  return facts;
}

DeviceFacts FactsOfPath(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return {};
  DeviceFacts facts = FromStat(info);
  // Only the indirect names are opened: opening a serial port would raise
  // its modem lines long before the door means to use it.
  if (Indirect(facts)) {
    const int fd = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return {};  // no controlling terminal: nothing to compare
    facts.terminal = ::isatty(fd) == 1;
    ResolveIndirect(fd, facts);
    ::close(fd);
  }
  return facts;
}

LocalConsole FindLocalConsole(const DeviceFacts& input, const DeviceFacts& output,
                              const std::vector<std::string>& lineDevices) {
  std::vector<DeviceFacts> lines;
  for (const std::string& device : lineDevices) lines.push_back(FactsOfPath(device));
  return ChooseLocalConsole(input, output, lines);
}

LocalConsole FindLocalConsole(const std::vector<std::string>& lineDevices) {
  return FindLocalConsole(FactsOfDescriptor(STDIN_FILENO), FactsOfDescriptor(STDOUT_FILENO),
                          lineDevices);
}

}  // namespace taviron::platform::linux_host
