// Starting programs for the end-to-end tests.
#include "tests/support/e2e/pty_process.h"

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <map>

// Starts programs for tests, either on a pseudo-terminal that the test reads and writes, or
// without one and waited for to the end. The constructor builds the argument and environment
// lists, forks, and leaves the far end non-blocking, so that Read returns when nothing is waiting.
// Ended collects the child's status once and keeps it for ExitCode, which stays empty until then.
extern char** environ;

namespace taviron::e2e {

namespace {

// The map is keyed by the name before the first '=', so a change such as TERM=vt100 replaces the
// inherited entry. Changes go in after the erasures, which lets a caller still set LINES or
// COLUMNS itself.
std::vector<std::string> Environment(const std::vector<std::string>& changes) {
  std::map<std::string, std::string> settings;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text = *entry;
    settings[text.substr(0, text.find('='))] = text;
  }
  // A terminal's size comes from the terminal, never from leftovers of the
  // environment the tests were started in.
  settings.erase("LINES");
  settings.erase("COLUMNS");
  for (const std::string& change : changes) settings[change.substr(0, change.find('='))] = change;
  std::vector<std::string> result;
  for (const auto& [name, text] : settings) result.push_back(text);
  return result;
}

// The pointers lead into the strings themselves, so `texts` must outlive the result and stay
// unchanged; execve needs the closing null.
std::vector<char*> Pointers(std::vector<std::string>& texts) {
  std::vector<char*> pointers;
  for (std::string& text : texts) pointers.push_back(text.data());
  pointers.push_back(nullptr);
  return pointers;
}

int ExitCodeOf(int status) {
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

PtyProcess::PtyProcess(const ProgramStart& start) {
  std::vector<std::string> arguments = start.arguments;
  std::vector<std::string> environment = Environment(start.environment);
  std::vector<char*> argv = Pointers(arguments);
  std::vector<char*> envp = Pointers(environment);
  winsize size{};
  size.ws_row = static_cast<unsigned short>(start.rows);
  size.ws_col = static_cast<unsigned short>(start.columns);
  pid_ = ::forkpty(&terminal_, nullptr, nullptr, &size);
  if (pid_ == 0) {
    if (::chdir(start.directory.c_str()) == 0) ::execve(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  // With ended_ set the destructor skips its kill: pid_ is -1 here, and kill(-1) would signal
  // every process the test may signal.
  if (pid_ < 0) {
    terminal_ = -1;
    ended_ = true;
    return;
  }
  ::fcntl(terminal_, F_SETFL, ::fcntl(terminal_, F_GETFL) | O_NONBLOCK);
  ::fcntl(terminal_, F_SETFD, FD_CLOEXEC);
}

PtyProcess::~PtyProcess() {
  if (!Ended()) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }
  if (terminal_ >= 0) ::close(terminal_);
}

bool PtyProcess::Read(std::string& into) {
  if (terminal_ < 0) return false;
  char buffer[16384];
  while (true) {
    const ssize_t got = ::read(terminal_, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    // EAGAIN means nothing more is waiting for now, so the terminal still counts as open; a zero
    // read or another error closes it below.
    if (got < 0 && (errno == EAGAIN || errno == EINTR)) return true;
    // EIO: no one holds the terminal any more.
    ::close(terminal_);
    terminal_ = -1;
    return false;
  }
}

void PtyProcess::Write(std::string_view bytes) {
  while (!bytes.empty() && terminal_ >= 0) {
    const ssize_t put = ::write(terminal_, bytes.data(), bytes.size());
    if (put < 0 && (errno == EAGAIN || errno == EINTR)) continue;
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

void PtyProcess::CloseTerminal() {
  if (terminal_ >= 0) ::close(terminal_);
  terminal_ = -1;
}

bool PtyProcess::Ended() {
  // A child can be reaped only once, and its pid may be reused afterwards, so waitpid is not
  // called again.
  if (ended_) return true;
  int status = 0;
  if (::waitpid(pid_, &status, WNOHANG) == pid_) {
    ended_ = true;
    exitCode_ = ExitCodeOf(status);
  }
  return ended_;
}

int RunToEnd(const std::vector<std::string>& arguments, const std::string& directory) {
  std::vector<std::string> copy = arguments;
  std::vector<char*> argv = Pointers(copy);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, 1);
    if (::chdir(directory.c_str()) == 0) ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid < 0) return -1;
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return ExitCodeOf(status);
}

}  // namespace taviron::e2e
