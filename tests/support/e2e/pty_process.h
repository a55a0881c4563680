// A program started on a pseudo-terminal of its own, as a sysop starts the
// door in a terminal window: the test holds the terminal's other end.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace taviron::e2e {

struct ProgramStart {
  std::vector<std::string> arguments;  // the program's path first
  std::string directory;
  // NAME=VALUE settings added to (or replacing those of) the test's environment.
  std::vector<std::string> environment;
  int rows = 25;
  int columns = 80;
};

class PtyProcess {
 public:
  explicit PtyProcess(const ProgramStart& start);
  ~PtyProcess();
  PtyProcess(const PtyProcess&) = delete;
  PtyProcess& operator=(const PtyProcess&) = delete;

  // The terminal's far end, non-blocking; -1 once it has closed.
  int Terminal() const { return terminal_; }
  // Appends what the program has written; false once the terminal is closed
  // (the program and everything it started have let go of it).
  bool Read(std::string& into);
  void Write(std::string_view bytes);
  // Closes the far end, as a host does when its caller hangs up.
  void CloseTerminal();

  pid_t Pid() const { return pid_; }
  // True once the program has ended; its exit code, -1 after a signal.
  bool Ended();
  std::optional<int> ExitCode() const { return exitCode_; }

 private:
  pid_t pid_ = -1;
  int terminal_ = -1;
  bool ended_ = false;
  std::optional<int> exitCode_;
};

// Runs a program to its end without a terminal, its standard output thrown
// away; its exit code, -1 if it could not run or was killed.
int RunToEnd(const std::vector<std::string>& arguments, const std::string& directory = ".");

}  // namespace taviron::e2e
