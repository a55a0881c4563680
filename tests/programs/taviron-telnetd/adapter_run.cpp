// Starting and watching the built adapter.
#include "tests/programs/taviron-telnetd/adapter_run.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <thread>

#include "tests/support/e2e/sample_bbs.h"

namespace taviron::telnetd_test {

namespace fs = std::filesystem;

namespace {

// argv points into the local copy `all`, which must not change once the pointers are taken. A
// program that cannot be executed shows up as exit code 127, and with `error` at -1 the child
// keeps the parent's standard error.
pid_t Spawn(const fs::path& program, const std::vector<std::string>& arguments, int in, int out,
            int error = -1) {
  std::vector<std::string> all = {program.string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  for (std::string& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in, 0);
    ::dup2(out, 1);
    if (error >= 0) ::dup2(error, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  if (pid < 0) throw std::runtime_error("fork");
  return pid;
}

// Waits for `pid` to end within `limit`; its exit code, -1 after a signal.
std::optional<int> Reap(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    // Looks before it checks the time, so even a limit of zero collects a child that has already
    // ended.
    if (::waitpid(pid, &status, WNOHANG) == pid)
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

pid_t ParentPid(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The program name stands in parentheses and may itself hold spaces or ')', so the fields are
  // read after the last one: "42 (a) b) S 7" gives state S and parent 7. A process already gone
  // leaves no text and ends here with -1.
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  // ") S PPID ..."
  char state = 0;
  int parent = -1;
  if (std::sscanf(text.c_str() + close + 1, " %c %d", &state, &parent) != 2) return -1;
  // A zombie has ended and only waits to be reaped, so it counts as gone; CallsOf and Descendants
  // therefore leave it out.
  return state == 'Z' ? -1 : parent;
}

namespace {

std::vector<pid_t> AllProcesses() {
  std::vector<pid_t> pids;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    // Names that are not all digits, such as "self", are no processes, and std::stoi would throw
    // on them.
    if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos)
      pids.push_back(std::stoi(name));
  }
  return pids;
}

}  // namespace

fs::path Adapter() {
  return e2e::BuildDirectory() / "taviron-telnetd";
}

ListeningAdapter::ListeningAdapter(const std::vector<std::string>& arguments,
                                   const fs::path& program, const fs::path& standardError) {
  int pipe[2];
  if (::pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  std::vector<std::string> all = {"--listen", "127.0.0.1:0"};
  all.insert(all.end(), arguments.begin(), arguments.end());
  const int null = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  const int error = standardError.empty() ? -1
                                          : ::open(standardError.c_str(),
                                                   O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  pid_ = Spawn(program, all, null, pipe[1], error);
  ::close(null);
  if (error >= 0) ::close(error);
  ::close(pipe[1]);
  const bool web = std::find(arguments.begin(), arguments.end(), "--web") != arguments.end();
  const std::size_t lines = web ? 2 : 1;
  std::string said;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // A read may end in the middle of a line, so text is collected until it holds all the newlines
  // expected. The 100 ms poll lets the deadline be checked while nothing arrives.
  while (static_cast<std::size_t>(std::count(said.begin(), said.end(), '\n')) < lines &&
         std::chrono::steady_clock::now() < deadline) {
    pollfd in{pipe[0], POLLIN, 0};
    if (::poll(&in, 1, 100) <= 0) continue;
    char buffer[256];
    const ssize_t got = ::read(pipe[0], buffer, sizeof buffer);
    // The parent has closed its own write end, so an adapter that dies early gives end of file
    // here instead of a wait for the deadline.
    if (got <= 0) break;
    said.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(pipe[0]);
  // "listening on 127.0.0.1:PORT" and, with --web, "web page on 127.0.0.1:PORT".
  auto portAfter = [&](const std::string& prefix) {
    const std::size_t at = said.find(prefix);
    return at == std::string::npos ? 0 : std::atoi(said.c_str() + at + prefix.size());
  };
  port_ = portAfter("listening on 127.0.0.1:");
  webPort_ = web ? portAfter("web page on 127.0.0.1:") : 0;
  if (port_ == 0 || (web && webPort_ == 0)) {
    // The destructor does not run for a constructor that throws, so the child is ended here.
    Stop();
    throw std::runtime_error("the adapter did not listen: " + said);
  }
}

ListeningAdapter::~ListeningAdapter() {
  Stop();
}

int ListeningAdapter::Stop(std::chrono::milliseconds limit) {
  // kill with a pid of -1 would signal every process this user may signal. The guard also lets the
  // destructor follow an explicit Stop without effect.
  if (pid_ <= 0) return -1;
  ::kill(pid_, SIGTERM);
  std::optional<int> code = Reap(pid_, limit);
  if (!code) {
    ::kill(pid_, SIGKILL);
    Reap(pid_, std::chrono::seconds(10));
  }
  pid_ = -1;
  return code.value_or(-1);
}

InetdAdapter::InetdAdapter(const std::vector<std::string>& arguments, const fs::path& program) {
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0)
    throw std::runtime_error("socketpair");
  // The one socket is both standard input and output. The parent then drops its copy, or the
  // caller's end would never see the call close.
  pid_ = Spawn(program, arguments, pair[1], pair[1]);
  ::close(pair[1]);
  callerEnd_ = pair[0];
}

InetdAdapter::~InetdAdapter() {
  if (callerEnd_ >= 0) ::close(callerEnd_);
  // A reaped pid may already belong to another process, so it must not be signalled.
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGTERM);
    if (!Reap(pid_, std::chrono::seconds(30))) {
      ::kill(pid_, SIGKILL);
      Reap(pid_, std::chrono::seconds(10));
    }
  }
}

int InetdAdapter::TakeCallerEnd() {
  const int fd = callerEnd_;
  callerEnd_ = -1;
  return fd;
}

std::optional<int> InetdAdapter::WaitForExit(std::chrono::milliseconds limit) {
  std::optional<int> code = Reap(pid_, limit);
  reaped_ = code.has_value();
  return code;
}

std::vector<pid_t> CallsOf(pid_t adapter) {
  std::vector<pid_t> calls;
  for (pid_t pid : AllProcesses()) {
    if (ParentPid(pid) == adapter) calls.push_back(pid);
  }
  return calls;
}

bool Reaped(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  // A zombie still has its /proc entry, so this waits for the parent to collect the process, not
  // just for its exit.
  while (fs::exists("/proc/" + std::to_string(pid))) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::vector<pid_t> Descendants(pid_t ancestor) {
  std::vector<pid_t> found;
  for (pid_t pid : AllProcesses()) {
    // Climbs from each process through its parents: with adapter 100, call 120 and door 130, the
    // door is found by 130, 120, 100. The climb starts at the parent, so the ancestor itself is
    // not listed, and it stops at pid 1 or at a process that is gone.
    for (pid_t at = ParentPid(pid); at > 1; at = ParentPid(at)) {
      if (at == ancestor) {
        found.push_back(pid);
        break;
      }
    }
  }
  return found;
}

std::vector<pid_t> ProcessesIn(const fs::path& directory) {
  std::vector<pid_t> found;
  const std::string prefix = fs::weakly_canonical(directory).string();
  for (pid_t pid : AllProcesses()) {
    std::error_code failed;
    const fs::path cwd = fs::read_symlink("/proc/" + std::to_string(pid) + "/cwd", failed);
    if (failed) continue;
    const std::string text = cwd.string();
    // The added slash keeps /tmp/node10 from matching /tmp/node1. The prefix was made canonical
    // because the cwd link shows a path with its symlinks resolved.
    if (text == prefix || text.rfind(prefix + "/", 0) == 0) found.push_back(pid);
  }
  return found;
}

bool NodeIsFree(const fs::path& node) {
  const int fd = ::open((node / "taviron-telnetd.lock").c_str(), O_RDWR | O_CLOEXEC);
  if (fd < 0) return true;
  // LOCK_NB makes a held lock fail at once instead of blocking. A lock won here goes with the
  // close below, so the test does not keep the node busy.
  const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

}  // namespace taviron::telnetd_test
