// The built taviron-telnetd for the tests: listening on 127.0.0.1 on a port
// of its own choosing, or serving one call on a socket pair as inetd would.
// Also readers of /proc to tell which processes are left.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace taviron::telnetd_test {

std::filesystem::path Adapter();

class ListeningAdapter {
 public:
  // --listen 127.0.0.1:0, then `arguments` (options and node directories);
  // with "--web" among them, the web page's port is read too; the built
  // adapter or a copy of it at `program`. Its standard error goes to
  // `standardError` when one is given.
  explicit ListeningAdapter(const std::vector<std::string>& arguments,
                            const std::filesystem::path& program = Adapter(),
                            const std::filesystem::path& standardError = {});
  // Ends it with SIGTERM (SIGKILL if it has not ended 30 s later).
  ~ListeningAdapter();
  ListeningAdapter(const ListeningAdapter&) = delete;
  ListeningAdapter& operator=(const ListeningAdapter&) = delete;

  int Port() const { return port_; }
  int WebPort() const { return webPort_; }
  pid_t Pid() const { return pid_; }
  // SIGTERM and the exit code, -1 if it did not end within `limit`.
  int Stop(std::chrono::milliseconds limit = std::chrono::milliseconds(30000));

 private:
  pid_t pid_ = -1;
  int port_ = 0;
  int webPort_ = 0;
};

// The adapter serving one call on its standard input and output, one end of
// a socket pair; the test holds the other.
class InetdAdapter {
 public:
  explicit InetdAdapter(const std::vector<std::string>& arguments,
                        const std::filesystem::path& program = Adapter());
  ~InetdAdapter();
  InetdAdapter(const InetdAdapter&) = delete;
  InetdAdapter& operator=(const InetdAdapter&) = delete;

  // The caller's end; handed over (the caller closes it).
  int TakeCallerEnd();
  pid_t Pid() const { return pid_; }
  // The exit code once it has ended within `limit`.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit);

 private:
  pid_t pid_ = -1;
  int callerEnd_ = -1;
  bool reaped_ = false;
};

// The call processes of a listening adapter (its children still running).
std::vector<pid_t> CallsOf(pid_t adapter);
// True once `pid` is gone from the process table, reaped (after `limit`:
// false).
bool Reaped(pid_t pid, std::chrono::milliseconds limit);

// The parent of a running process, -1 when it is gone.
pid_t ParentPid(pid_t pid);
// Every process descended from `ancestor`.
std::vector<pid_t> Descendants(pid_t ancestor);
// Every process whose working directory lies in `directory`.
std::vector<pid_t> ProcessesIn(const std::filesystem::path& directory);
// Whether a lock of the adapter on the node is free (tried and let go).
bool NodeIsFree(const std::filesystem::path& node);

}  // namespace taviron::telnetd_test
