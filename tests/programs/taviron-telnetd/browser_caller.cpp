// Starting the browser's driver and talking to it over two pipes.
#include "tests/programs/taviron-telnetd/browser_caller.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <stdexcept>
#include <thread>

#include "tests/support/e2e/sample_bbs.h"

namespace taviron::telnetd_test {

namespace fs = std::filesystem;

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

BrowserCaller::BrowserCaller(const fs::path& downloads, Which which) {
  const bool firefox = which == Which::Firefox;
  const char* program = firefox ? "/usr/bin/firefox-esr" : "/usr/bin/chromium";
  // Without the browser no driver is started; the reason is left for the test to skip on.
  if (::access(program, X_OK) != 0) {
    skipReason_ = std::string("no browser at ") + program;
    return;
  }
  int in[2];
  int out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
  const std::string npm = (e2e::BuildDirectory() / "page-npm").string();
  pid_ = ::fork();
  if (pid_ == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::setenv("TAVIRON_NPM_DIR", npm.c_str(), 1);
    ::execlp("node", "node", TAVIRON_WEB_DRIVER, static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  toDriver_ = in[1];
  fromDriver_ = out[0];
  // The first exchange shows whether the browser came up: "skip" leaves a reason and "error"
  // throws.
  const Answer started =
      Ask("{\"op\":\"start\",\"which\":" + JsonString(firefox ? "firefox" : "chromium") +
          ",\"downloads\":" + JsonString(downloads.string()) + "}");
  if (started.kind == "skip") skipReason_ = started.value;
  if (started.kind == "error") throw std::runtime_error("the browser driver: " + started.value);
}

BrowserCaller::~BrowserCaller() {
  if (toDriver_ >= 0) ::close(toDriver_);
  if (pid_ > 0) {
    // The driver closes the browser and ends once its input has closed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    int status = 0;
    while (::waitpid(pid_, &status, WNOHANG) == 0) {
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, &status, 0);
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }
  // Closed only after the wait, so that the driver can still write while it shuts down.
  if (fromDriver_ >= 0) ::close(fromDriver_);
}

// Sends one line and takes one line back, split at the first space: "skip no display" gives kind
// "skip" and value "no display", while "ok" alone gives an empty value. Failures of the pipe or
// the time limit come back as kind "error", not as exceptions.
BrowserCaller::Answer BrowserCaller::Ask(const std::string& command,
                                         std::chrono::milliseconds limit) {
  const std::string line = command + "\n";
  if (::write(toDriver_, line.data(), line.size()) != static_cast<ssize_t>(line.size()))
    return {"error", "the driver is gone"};
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Looks in pending_ before reading, since one read may bring part of a line or more than one;
    // what follows the newline stays for the next call.
    const std::size_t end = pending_.find('\n');
    if (end != std::string::npos) {
      const std::string answer = pending_.substr(0, end);
      pending_.erase(0, end + 1);
      const std::size_t space = answer.find(' ');
      if (space == std::string::npos) return {answer, ""};
      return {answer.substr(0, space), answer.substr(space + 1)};
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return {"error", "no answer in time to " + command};
    pollfd from{fromDriver_, POLLIN, 0};
    // A timeout or an interrupted poll goes round again, where the time left is worked out anew.
    if (::poll(&from, 1, static_cast<int>(left.count())) <= 0) continue;
    char buffer[65536];
    const ssize_t got = ::read(fromDriver_, buffer, sizeof buffer);
    if (got <= 0) return {"error", "the driver ended"};
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

// limitMs is only passed on to the driver; the wait for its answer here follows Ask's default
// limit.
BrowserCaller::Answer BrowserCaller::WaitText(std::string_view text, int limitMs) {
  return Ask("{\"op\":\"waitText\",\"text\":" + JsonString(text) +
             ",\"limitMs\":" + std::to_string(limitMs) + "}");
}

BrowserCaller::Answer BrowserCaller::Type(std::string_view keys) {
  return Ask("{\"op\":\"type\",\"keys\":" + JsonString(keys) + "}");
}

}  // namespace taviron::telnetd_test
