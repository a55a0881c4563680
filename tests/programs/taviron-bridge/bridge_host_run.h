// The built bridge started as BBS hosts start it, on a sample BBS written by
// taviron-sample: under forkpty (a native door on the host's pseudo-terminal)
// or with one end of a socket pair inherited as a descriptor. The test holds
// the caller's end through a CallerTerminal that answers ZMODEM with lrzsz.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/programs/taviron-bridge/telnet_caller_link.h"
#include "tests/support/e2e/caller_terminal.h"

namespace taviron::bridge_test {

namespace fs = std::filesystem;

fs::path BuildDirectory();
std::string FileBytes(const fs::path& path);
void WriteFile(const fs::path& path, const std::string& bytes);

// A sample BBS with a caller on COM1 and a host directory for the drop file.
class HostedBbs {
 public:
  HostedBbs();
  ~HostedBbs();
  const fs::path& Root() const { return root_; }
  fs::path Door() const { return root_ / "door"; }
  fs::path DriveC() const { return root_ / "c"; }
  fs::path Host() const { return root_ / "host"; }

 private:
  fs::path root_;
};

// How the host hands the line over.
struct HostStart {
  // A socket on a descriptor of its own (standard input and output
  // /dev/null), or as standard input and output. OfferedPort: the test
  // listens on 127.0.0.1 and gives the bridge "--connect 127.0.0.1:PORT"
  // before `arguments`, as ENiGMA's io: socket offers its port; the
  // connection it accepts is the caller's line.
  enum class Line { Pseudoterminal, SocketDescriptor, SocketOnStandardInput, OfferedPort };
  Line line = Line::Pseudoterminal;
  int socketNumber = 5;                // the descriptor the bridge inherits the socket as
  std::vector<std::string> arguments;  // after the program's name
  // A socket line whose caller speaks telnet (through TelnetCallerLink).
  bool telnetCaller = false;
  // The terminal type that caller's telnet program gives when asked; empty:
  // it refuses to give one.
  std::string terminalType;
  // Where a socket line's bridge writes its standard error; empty: the test's.
  fs::path standardError;
  // Descriptors of the test's that the host leaves open into the bridge, as
  // hosts leave their listening socket, node files and pipes.
  std::vector<int> leftOpen;
  // The bridge run by a shell that stays on the terminal after it, as a
  // host's session stays when its door has ended: Pid() is then the
  // shell's, and the shell ends only with the run.
  bool throughShell = false;
  // The bridge to run; empty: the built one.
  fs::path program;
};

class BridgeRun {
 public:
  using Limit = std::chrono::milliseconds;
  static constexpr Limit kPatience{20000};

  explicit BridgeRun(const HostStart& start);
  ~BridgeRun();

  // False when no caller's line came up (the bridge never connected).
  bool HasCaller() const { return caller_ != nullptr; }
  e2e::CallerTerminal& Caller() { return *caller_; }
  const TelnetCallerLink* Telnet() const { return telnet_.get(); }
  pid_t Pid() const { return pid_; }
  bool WaitUntil(const std::function<bool()>& done, Limit limit = kPatience);
  bool WaitForCaller(const std::string& text, Limit limit = kPatience);
  // Types at a person's pace: each key waits for the door's echo.
  bool CallerTypes(const std::string& keys);
  // The caller drops the line: its end is closed.
  void HangUpCaller() {
    telnet_.reset();
    caller_.reset();
  }
  // Until the bridge has ended; its exit code, or nothing at the limit.
  std::optional<int> WaitForExit(Limit limit = kPatience);

 private:
  void PumpOnce(int waitMs);
  void StartOnOfferedPort(std::vector<std::string> arguments);
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
  std::unique_ptr<TelnetCallerLink> telnet_;
  std::unique_ptr<e2e::CallerTerminal> caller_;
};

// Runs the bridge to its end with no line (standard input and output
// /dev/null) or with a socket there whose caller has hung up already; its
// exit code and standard error.
struct Finished {
  int exitCode;
  std::string standardError;
};
enum class StandardInput { Null, Socket };
Finished RunBridgeToEnd(const std::vector<std::string>& arguments,
                        StandardInput input = StandardInput::Null);

}  // namespace taviron::bridge_test
