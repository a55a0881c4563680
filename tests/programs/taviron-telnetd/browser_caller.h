// A caller with a browser for the web tests: Debian's chromium (or Firefox
// ESR), headless,
// driven through web_browser.cjs (puppeteer-core), one command and one
// answer at a time.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>

namespace taviron::telnetd_test {

// A JSON string for `text`.
std::string JsonString(std::string_view text);

class BrowserCaller {
 public:
  struct Answer {
    std::string kind;   // "ok", "error" or "skip"
    std::string value;  // JSON after "ok", a reason otherwise
    bool Ok() const { return kind == "ok"; }
  };

  enum class Which { Chromium, Firefox };

  // Starts the driver and the browser, which saves downloads into
  // `downloads`. Skipped() tells whether the browser could not run here.
  explicit BrowserCaller(const std::filesystem::path& downloads, Which which = Which::Chromium);
  // Ends the browser and the driver.
  ~BrowserCaller();
  BrowserCaller(const BrowserCaller&) = delete;
  BrowserCaller& operator=(const BrowserCaller&) = delete;

  bool Skipped() const { return !skipReason_.empty(); }
  const std::string& SkipReason() const { return skipReason_; }

  // Sends one command (a JSON object) and waits for its answer.
  Answer Ask(const std::string& command,
             std::chrono::milliseconds limit = std::chrono::milliseconds(120000));
  // Shorthands for the commands the tests use most.
  Answer WaitText(std::string_view text, int limitMs = 20000);
  Answer Type(std::string_view keys);

 private:
  pid_t pid_ = -1;
  int toDriver_ = -1;
  int fromDriver_ = -1;
  std::string pending_;
  std::string skipReason_;
};

}  // namespace taviron::telnetd_test
