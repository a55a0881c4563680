// The private system log for the end-to-end tests.
#include "tests/support/e2e/private_syslog.h"

#include <fcntl.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <utility>

namespace taviron::e2e {

namespace fs = std::filesystem;

namespace {

// The devices of the host's /dev that the door, its tools and the tests use.
constexpr const char* kDevices[] = {"null", "zero", "tty", "urandom", "random"};

}  // namespace

PrivateSyslog::PrivateSyslog() {
  why_ = Build();
  if (socket_ >= 0 && ::pipe2(stop_, O_CLOEXEC) == 0) reader_ = std::thread([this] { Collect(); });
}

std::string PrivateSyslog::Build() {
  const auto failed = [](const std::string& step) { return step + ": " + std::strerror(errno); };
  if (::unshare(CLONE_NEWNS) != 0) return failed("unshare");
  if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return failed("private");
  char name[] = "/tmp/taviron-olddev-XXXXXX";
  if (::mkdtemp(name) == nullptr) return failed("mkdtemp");
  oldDev_ = name;
  if (::mount("/dev", name, nullptr, MS_BIND | MS_REC, nullptr) != 0) return failed("bind /dev");
  if (::mount("tmpfs", "/dev", "tmpfs", 0, "mode=755") != 0) return failed("tmpfs");
  for (const char* device : kDevices) {
    const fs::path target = fs::path("/dev") / device;
    std::ofstream{target};
    if (::mount((oldDev_ / device).c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0)
      return failed(std::string("bind ") + device);
  }
  fs::create_directory("/dev/pts");
  if (::mount((oldDev_ / "pts").c_str(), "/dev/pts", nullptr, MS_BIND, nullptr) != 0)
    return failed("bind pts");
  // New pseudo-terminals come from the instance mounted at /dev/pts.
  const std::pair<const char*, const char*> links[] = {{"ptmx", "pts/ptmx"},
                                                       {"fd", "/proc/self/fd"},
                                                       {"stdin", "/proc/self/fd/0"},
                                                       {"stdout", "/proc/self/fd/1"},
                                                       {"stderr", "/proc/self/fd/2"}};
  for (const auto& [link, to] : links) {
    std::error_code ignored;
    fs::create_symlink(to, fs::path("/dev") / link, ignored);
  }

  const int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
  if (fd < 0) return failed("socket");
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, "/dev/log");
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    const std::string why = failed("bind /dev/log");
    ::close(fd);
    return why;
  }
  socket_ = fd;
  return {};
}

PrivateSyslog::~PrivateSyslog() {
  if (reader_.joinable()) {
    const ssize_t put = ::write(stop_[1], "x", 1);
    static_cast<void>(put);
    reader_.join();
  }
  for (int fd : stop_) {
    if (fd >= 0) ::close(fd);
  }
  if (socket_ >= 0) ::close(socket_);
  // The process may run more tests: it gets the host's /dev back.
  ::umount2("/dev", MNT_DETACH);
  if (!oldDev_.empty()) {
    ::umount2(oldDev_.c_str(), MNT_DETACH);
    ::rmdir(oldDev_.c_str());
  }
}

void PrivateSyslog::Collect() {
  for (;;) {
    pollfd watched[2] = {{socket_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
    if (::poll(watched, 2, -1) < 0 && errno != EINTR) return;
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      DrainLocked();
    }
    if ((watched[1].revents & POLLIN) != 0) return;
  }
}

void PrivateSyslog::DrainLocked() {
  char buffer[8192];
  for (;;) {
    const ssize_t got = ::recv(socket_, buffer, sizeof buffer, 0);
    if (got < 0) return;
    raw_.emplace_back(buffer, static_cast<std::size_t>(got));
  }
}

std::vector<std::string> PrivateSyslog::Raw() {
  const std::lock_guard<std::mutex> lock(mutex_);
  // A line sent before this call is in the socket's queue even when the
  // reader has not woken for it yet: take it now, so that a program that
  // logged and ended is read whole.
  if (socket_ >= 0) DrainLocked();
  return raw_;
}

std::vector<std::string> PrivateSyslog::Messages(const std::string& ident) {
  std::vector<std::string> messages;
  for (const std::string& line : Raw()) {
    const std::size_t from = line.find(" " + ident + "[");
    if (from == std::string::npos) continue;
    const std::size_t colon = line.find("]: ", from);
    if (colon != std::string::npos) messages.push_back(line.substr(colon + 3));
  }
  return messages;
}

}  // namespace taviron::e2e
