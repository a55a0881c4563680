// Opens the pseudo-terminal pair of a call and links the node's COM1 entry to
// its slave.
#include "layers/telnet/pseudo_terminal.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>
#include <utility>

namespace taviron::telnet {

namespace {

std::string Failure(const char* what) {
  // Reads errno, so it has to run before another system call can overwrite it.
  return std::string(what) + ": " + std::strerror(errno);
}

void CloseIfOpen(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

}  // namespace

PseudoTerminal::~PseudoTerminal() {
  CloseIfOpen(master);
  CloseIfOpen(slave);
}

// The source is left with -1 in both ends, so its destructor does not close descriptors that now
// belong here.
PseudoTerminal::PseudoTerminal(PseudoTerminal&& other) noexcept
    : master(std::exchange(other.master, -1)),
      slave(std::exchange(other.slave, -1)),
      slavePath(std::move(other.slavePath)) {}

PseudoTerminal& PseudoTerminal::operator=(PseudoTerminal&& other) noexcept {
  // Without this check a self-move would close the very descriptors it is meant to keep.
  if (this != &other) {
    CloseIfOpen(master);
    CloseIfOpen(slave);
    master = std::exchange(other.master, -1);
    slave = std::exchange(other.slave, -1);
    slavePath = std::move(other.slavePath);
  }
  return *this;
}

std::optional<PseudoTerminal> OpenPseudoTerminal(std::string& error) {
  // Each early return below destroys this pair, which closes whatever had been opened by then.
  PseudoTerminal pair;
  pair.master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pair.master < 0) {
    error = Failure("posix_openpt");
    return std::nullopt;
  }
  char name[128] = {};
  if (::grantpt(pair.master) != 0 || ::unlockpt(pair.master) != 0 ||
      ::ptsname_r(pair.master, name, sizeof name) != 0) {
    error = Failure("pseudo-terminal slave");
    return std::nullopt;
  }
  pair.slavePath = name;
  // O_NOCTTY: the slave is the door's line, never the adapter's terminal.
  pair.slave = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (pair.slave < 0) {
    error = Failure(name);
    return std::nullopt;
  }
  termios modes{};
  // The modes belong to the terminal, not to this descriptor, so a program that later opens the
  // slave by its path finds them already set.
  if (::tcgetattr(pair.slave, &modes) != 0) {
    error = Failure("tcgetattr");
    return std::nullopt;
  }
  ::cfmakeraw(&modes);
  // A blocking read on the slave returns once one byte is there, with no timer.
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  if (::tcsetattr(pair.slave, TCSANOW, &modes) != 0) {
    error = Failure("tcsetattr");
    return std::nullopt;
  }
  const int flags = ::fcntl(pair.master, F_GETFL);
  if (flags < 0 || ::fcntl(pair.master, F_SETFL, flags | O_NONBLOCK) != 0) {
    error = Failure("fcntl");
    return std::nullopt;
  }
  // Moved into the optional, which leaves -1 in the local pair, so its destructor closes nothing.
  return pair;
}

bool LinkComEntry(const std::string& doorDir, const std::string& slavePath, std::string& error) {
  const std::string entry = doorDir + "/COM1";
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    const std::string temporary =
        doorDir + "/.COM1." + std::to_string(::getpid()) + "." + std::to_string(random());
    // symlink() never replaces an existing name, so a clash shows as EEXIST and the next attempt
    // draws another random suffix.
    if (::symlink(slavePath.c_str(), temporary.c_str()) != 0) {
      if (errno == EEXIST) continue;
      error = Failure(temporary.c_str());
      return false;
    }
    // rename() replaces COM1 in one step: a door opening it meanwhile finds
    // the old link or the new one.
    if (::rename(temporary.c_str(), entry.c_str()) != 0) {
      // The message is built before the unlink, which could change errno.
      error = Failure(entry.c_str());
      ::unlink(temporary.c_str());
      return false;
    }
    return true;
  }
  error = "no free temporary name beside " + entry;
  return false;
}

void UnlinkComEntry(const std::string& doorDir, const std::string& slavePath) {
  const std::string entry = doorDir + "/COM1";
  char target[256] = {};
  // readlink() adds no terminator, so the returned length bounds the text. It gives -1 when COM1
  // is absent or not a symlink, and then nothing is removed.
  const ssize_t length = ::readlink(entry.c_str(), target, sizeof target - 1);
  if (length > 0 && slavePath == std::string(target, static_cast<std::size_t>(length)))
    ::unlink(entry.c_str());
}

bool ComEntry::Link(const std::string& doorDir, const std::string& linePath, std::string& error) {
  // The members remember one link only, so the earlier one goes first. If linking then fails,
  // linePath_ stays empty and the destructor has nothing to remove.
  Unlink();
  if (!LinkComEntry(doorDir, linePath, error)) return false;
  doorDir_ = doorDir;
  linePath_ = linePath;
  return true;
}

void ComEntry::Unlink() {
  // An empty linePath_ means that nothing is linked, which makes repeated calls harmless.
  if (linePath_.empty()) return;
  UnlinkComEntry(doorDir_, linePath_);
  linePath_.clear();
}

}  // namespace taviron::telnet
