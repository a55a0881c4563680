// Starts the built bridge the way hosts do and pumps the caller's side.
#include "tests/programs/taviron-bridge/bridge_host_run.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

#include "tests/support/e2e/persons_pace.h"

namespace taviron::bridge_test {

// Starts the built bridge in a child process on one of four kinds of line and holds the caller's
// end in a CallerTerminal. The BridgeRun constructor makes the line and forks; after that, bytes
// are pumped here only while a wait runs, because WaitForCaller, CallerTypes and WaitForExit all
// go through WaitUntil, which alternates its condition with PumpOnce. Once exitCode_ is set the
// child has been reaped, so neither WaitForExit nor the destructor uses pid_ again. RunBridgeToEnd
// needs no BridgeRun: it blocks until the run is over and returns what was written to standard
// error.
fs::path BuildDirectory() {
  const char* dir = std::getenv("TAVIRON_BUILD_DIR");
  if (dir == nullptr || *dir == '\0') throw std::runtime_error("TAVIRON_BUILD_DIR is not set");
  return dir;
}

// Binary mode keeps each CR LF as it is, so comparisons are byte for byte. A file that cannot be
// opened gives an empty string, not an error.
std::string FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const fs::path& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

namespace {

// The pointers lead into the strings of `arguments`, which must outlive the result and stay
// unchanged until execv. The closing null is how execv finds the end.
std::vector<char*> Argv(std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  return argv;
}

int RunQuietly(std::vector<std::string> arguments) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::execv(arguments[0].c_str(), Argv(arguments).data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  // An exit status is 0 to 255, so -1 can stand for a child ended by a signal.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

HostedBbs::HostedBbs() {
  // mkdtemp writes the name it chose over the X's, so this has to be a writable array.
  char pattern[] = "/tmp/taviron-bridge-e2e.XXXXXX";
  if (::mkdtemp(pattern) == nullptr) throw std::runtime_error("no temporary directory");
  root_ = pattern;
  if (RunQuietly({(BuildDirectory() / "taviron-sample").string(), root_.string(), "--remote"}) !=
      0) {
    throw std::runtime_error("taviron-sample failed");
  }
  fs::create_directories(Host());
}

HostedBbs::~HostedBbs() {
  // With an error code remove_all reports failure there instead of throwing a filesystem error out
  // of a destructor.
  std::error_code ignored;
  fs::remove_all(root_, ignored);
}

namespace {

// In the host's child: the descriptors stay open across exec.
void LeaveOpen(const std::vector<int>& descriptors) {
  // Setting the flags to 0 clears close-on-exec. Done in the child, it leaves the test's own
  // descriptors as they were.
  for (const int fd : descriptors) ::fcntl(fd, F_SETFD, 0);
}

}  // namespace

BridgeRun::BridgeRun(const HostStart& start) {
  std::vector<std::string> arguments = {
      (start.program.empty() ? BuildDirectory() / "taviron-bridge" : start.program).string()};
  arguments.insert(arguments.end(), start.arguments.begin(), start.arguments.end());
  if (start.throughShell) {
    // The shell takes the first word after its script as $0 and the rest as $@, so the bridge's
    // path and arguments need no quoting. The final exec turns the shell itself into sleep, which
    // keeps pid_ valid after the bridge has ended.
    arguments.insert(arguments.begin(), {"/bin/sh", "-c", "\"$0\" \"$@\"; exec sleep 600"});
  }
  if (start.line == HostStart::Line::Pseudoterminal) {
    // As Synchronet runs a native door with its I/O intercepted untranslated.
    termios raw{};
    ::cfmakeraw(&raw);
    winsize size{25, 80, 0, 0};
    int master = -1;
    pid_ = ::forkpty(&master, nullptr, &raw, &size);
    if (pid_ == 0) {
      LeaveOpen(start.leftOpen);
      ::execv(arguments[0].c_str(), Argv(arguments).data());
      ::_exit(127);
    }
    if (pid_ < 0) throw std::runtime_error("forkpty failed");
    caller_ = std::make_unique<e2e::CallerTerminal>(e2e::AdoptedTerminal{master});
    ::close(master);
    return;
  }
  if (start.line == HostStart::Line::OfferedPort) {
    StartOnOfferedPort(arguments);
    return;
  }
  // pair[0] is the caller's end, pair[1] the bridge's. Both are close-on-exec, so the bridge keeps
  // just the copies dup2 makes; if it also held pair[0], it would see no end of file when the
  // caller hangs up.
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    throw std::runtime_error("no socket pair");
  }
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setpgid(0, 0);  // a group of its own, so that a failed test can end it whole
    // The host's socket door: the caller's socket on a descriptor of its
    // own, nothing on standard input and output.
    LeaveOpen(start.leftOpen);
    if (start.line == HostStart::Line::SocketOnStandardInput) {
      ::dup2(pair[1], 0);
      ::dup2(pair[1], 1);
    } else {
      ::dup2(pair[1], start.socketNumber);
      // dup2 onto the same number keeps close-on-exec: clear it either way.
      ::fcntl(start.socketNumber, F_SETFD, 0);
      // Opened after the socket has taken its number; opened earlier, /dev/null could get that
      // very number and be replaced by the socket.
      const int null = ::open("/dev/null", O_RDWR);
      ::dup2(null, 0);
      ::dup2(null, 1);
    }
    if (!start.standardError.empty()) {
      // Status 126 tells a failure to set up standard error from 127, a failed exec.
      const int error = ::open(start.standardError.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (error < 0 || ::dup2(error, 2) < 0) ::_exit(126);
    }
    ::execv(arguments[0].c_str(), Argv(arguments).data());
    ::_exit(127);
  }
  ::close(pair[1]);
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (!start.telnetCaller) {
    caller_ = std::make_unique<e2e::CallerTerminal>(e2e::AdoptedTerminal{pair[0]});
    ::close(pair[0]);
    return;
  }
  // A telnet caller needs a second pair: the link sits between pair[0], towards the bridge, and
  // screen[1], whose other end is the CallerTerminal's.
  int screen[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, screen) != 0) {
    throw std::runtime_error("no socket pair");
  }
  telnet_ = std::make_unique<TelnetCallerLink>(pair[0], screen[1], start.terminalType);
  caller_ = std::make_unique<e2e::CallerTerminal>(e2e::AdoptedTerminal{screen[0]});
  ::close(screen[0]);
}

void BridgeRun::StartOnOfferedPort(std::vector<std::string> arguments) {
  const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  // The port stays 0, so the kernel picks a free one, and getsockname then reads it back into the
  // same structure.
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  if (listener < 0 ||
      ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 1) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size) != 0) {
    throw std::runtime_error("no listener on 127.0.0.1");
  }
  // Goes in right after the program's name, ahead of the test's own arguments.
  arguments.insert(arguments.begin() + 1,
                   {"--connect", "127.0.0.1:" + std::to_string(ntohs(address.sin_port))});
  pid_ = ::fork();
  if (pid_ == 0) {
    ::setpgid(0, 0);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::execv(arguments[0].c_str(), Argv(arguments).data());
    ::_exit(127);
  }
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // The host's wait for the door to connect; a bridge that ends first (or
  // never connects) leaves the test without a caller.
  pollfd wait{listener, POLLIN, 0};
  int ready = 0;
  // Polls in steps of 100 ms, at most 200 of them for a kPatience of 20000, so that a bridge that
  // has already ended is noticed between steps. Its status is kept in exitCode_, since a child can
  // be reaped only once.
  for (int waited = 0; waited < kPatience.count() && ready == 0; waited += 100) {
    ready = ::poll(&wait, 1, 100);
    int status = 0;
    if (ready == 0 && ::waitpid(pid_, &status, WNOHANG) == pid_) {
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      break;
    }
  }
  const int line = ready > 0 ? ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC) : -1;
  ::close(listener);
  // caller_ stays null here, which is what HasCaller reports.
  if (line < 0) return;
  caller_ = std::make_unique<e2e::CallerTerminal>(e2e::AdoptedTerminal{line});
  ::close(line);
}

BridgeRun::~BridgeRun() {
  if (!exitCode_ && pid_ > 0) {
    // The bridge leads its group (forkpty makes it a session leader): the
    // door and its transfer program go with it.
    ::kill(-pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

void BridgeRun::PumpOnce(int waitMs) {
  // With no line left, after HangUpCaller for example, this just sleeps, so that WaitUntil does
  // not spin.
  if (!caller_) {
    ::poll(nullptr, 0, waitMs);
    return;
  }
  std::vector<pollfd> fds;
  for (const int fd : caller_->Descriptors()) fds.push_back({fd, POLLIN, 0});
  if (telnet_) {
    for (const int fd : telnet_->Descriptors()) fds.push_back({fd, POLLIN, 0});
  }
  ::poll(fds.data(), fds.size(), waitMs);
  // The link is pumped on both sides of the caller's turn: first to bring in what the bridge sent,
  // then to pass on the caller's answers without waiting for another poll.
  if (telnet_) telnet_->Pump();
  caller_->Pump();
  if (telnet_) telnet_->Pump();
}

// The condition is tested before the clock, so one that already holds succeeds even with a limit
// of 0. Each turn polls for at most 20 ms, which bounds how late a change that brings no bytes is
// seen.
bool BridgeRun::WaitUntil(const std::function<bool()>& done, Limit limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    PumpOnce(20);
  }
  return true;
}

bool BridgeRun::WaitForCaller(const std::string& text, Limit limit) {
  return WaitUntil([&] { return caller_->Screen().Shows(text); }, limit);
}

// The count of received bytes lets the helper notice an echo, and its waits run through WaitUntil
// so that the echo can arrive.
bool BridgeRun::CallerTypes(const std::string& keys) {
  return e2e::TypeAtAPersonsPace(
      keys, [&](std::string_view key) { caller_->Type(key); },
      [&] { return caller_->Received().size(); },
      [&](const std::function<bool()>& done, Limit limit) { return WaitUntil(done, limit); });
}

// Pumps while it waits, so a bridge still writing to its caller is not held up by a full line. A
// second call returns the stored code at once.
std::optional<int> BridgeRun::WaitForExit(Limit limit) {
  WaitUntil(
      [&] {
        int status = 0;
        if (!exitCode_ && ::waitpid(pid_, &status, WNOHANG) == pid_) {
          exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        return exitCode_.has_value();
      },
      limit);
  return exitCode_;
}

Finished RunBridgeToEnd(const std::vector<std::string>& arguments, StandardInput input) {
  std::vector<std::string> all = {(BuildDirectory() / "taviron-bridge").string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  int errors[2];
  if (::pipe(errors) != 0) return {-1, {}};
  int line[2] = {-1, -1};
  if (input == StandardInput::Socket &&
      ::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, line) != 0) {
    return {-1, {}};
  }
  const pid_t pid = ::fork();
  if (pid == 0) {
    // line[1] is still -1 unless a socket was asked for, and /dev/null then takes its place.
    const int stdio = line[1] >= 0 ? line[1] : ::open("/dev/null", O_RDWR);
    ::dup2(stdio, 0);
    ::dup2(stdio, 1);
    ::dup2(errors[1], 2);
    ::close(errors[0]);
    ::execv(all[0].c_str(), Argv(all).data());
    ::_exit(127);
  }
  ::close(errors[1]);
  // The caller's end is closed at once: a door the bridge started on the
  // socket would find its caller gone and end, so that the run ends.
  for (const int end : line) {
    if (end >= 0) ::close(end);
  }
  std::string text;
  char buffer[4096];
  ssize_t got;
  // Read to the end before waitpid: a bridge that fills the pipe would otherwise block and never
  // exit. The end comes when the last write end closes, which is why the parent closed its own
  // above.
  while ((got = ::read(errors[0], buffer, sizeof buffer)) > 0) {
    text.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(errors[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, text};
}

}  // namespace taviron::bridge_test
