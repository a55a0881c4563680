// The hosted door and its sysop consoles for the end-to-end tests.
#include "tests/programs/taviron-console/hosted_door.h"

#include <poll.h>

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace taviron::e2e {

namespace fs = std::filesystem;

namespace {

// The sample BBS, with yell hours from 00:00 to 23:59 so that the yell rings
// the sysop's bell at any time the tests run, and COM1 the door's own terminal.
void Hosted(const SampleBbs& bbs) {
  const fs::path config = bbs.Door() / "TAVIRON.CFG";
  // The search text spans two lines of the file and is 12 bytes long, as is its replacement, so
  // the rest of the configuration stays as it was. A sample without those hours throws here,
  // before a test could run with the wrong ones.
  std::string text = FileBytes(config);
  const auto at = text.find("08:00\r\n22:00");
  if (at == std::string::npos) throw std::runtime_error("unexpected sample TAVIRON.CFG");
  text.replace(at, 12, "00:00\r\n23:59");
  // The temporary stream closes at the end of this statement, so the file is complete before a
  // door can read it.
  std::ofstream(config, std::ios::binary | std::ios::trunc) << text;
  fs::create_symlink("/dev/tty", bbs.Door() / "COM1");
}

ProgramStart DoorOnItsLine(const SampleBbs& bbs) {
  ProgramStart start;
  start.arguments = {Built("taviron")};
  start.directory = bbs.Door().string();
  start.environment = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  return start;
}

}  // namespace

std::string Built(const std::string& program) {
  return (BuildDirectory() / program).string();
}

std::vector<std::string> ConsoleEnvironment() {
  const char* leaks = std::getenv("LSAN_OPTIONS");
  // Options already set are kept and joined with a colon: "verbosity=1" becomes
  // "verbosity=1:print_suppressions=0". Ours comes last, so it wins over an earlier setting of the
  // same name.
  const std::string options = leaks != nullptr && *leaks != '\0' ? std::string(leaks) + ":" : "";
  return {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8",
          "LSAN_OPTIONS=" + options + "print_suppressions=0"};
}

void SysopConsole::Pump() {
  std::string fresh;
  program_.Read(fresh);
  if (fresh.empty()) return;
  bytes_ += fresh;
  screen_.Feed(fresh);
  // What the screen answers to the program's terminal queries goes back as if typed, so a program
  // that asks is not left waiting.
  const std::string replies = screen_.TakeReplies();
  if (!replies.empty()) program_.Write(replies);
}

HostedDoor::HostedDoor(bool startNow) {
  // The configuration and COM1 must be in place before the door starts.
  Hosted(bbs_);
  if (startNow) StartDoor();
}

void HostedDoor::StartDoor() {
  door_ = std::make_unique<PtyProcess>(DoorOnItsLine(bbs_));
}

HostedDoor::~HostedDoor() {
  // The consoles go first, while the door and its directory still exist.
  consoles_.clear();
}

fs::path HostedDoor::Socket() const {
  return bbs_.Door() / "taviron-console.sock";
}

SysopConsole& HostedDoor::Attach(std::vector<std::string> prefix) {
  prefix.push_back(Built("taviron-console"));
  prefix.push_back(bbs_.Door().string());
  return Run(std::move(prefix), {});
}

SysopConsole& HostedDoor::Run(std::vector<std::string> arguments,
                              std::vector<std::string> environment) {
  ProgramStart start;
  start.arguments = std::move(arguments);
  start.directory = "/";
  start.environment = ConsoleEnvironment();
  start.environment.insert(start.environment.end(), environment.begin(), environment.end());
  start.rows = kConsoleRows;
  // The vector holds pointers, so a reference returned earlier stays valid when more consoles are
  // added.
  consoles_.push_back(std::make_unique<SysopConsole>(start));
  return *consoles_.back();
}

void HostedDoor::PumpOnce(int waitMs) {
  // Terminals below 0 are left out. With none left, poll just sleeps for waitMs, which keeps
  // WaitUntil from spinning.
  std::vector<pollfd> watched;
  if (door_ && door_->Terminal() >= 0) watched.push_back({door_->Terminal(), POLLIN, 0});
  for (const auto& console : consoles_) {
    if (console->Program().Terminal() >= 0) {
      watched.push_back({console->Program().Terminal(), POLLIN, 0});
    }
  }
  ::poll(watched.data(), watched.size(), waitMs);
  std::string fresh;
  if (door_) door_->Read(fresh);
  if (!fresh.empty()) {
    callerBytes_ += fresh;
    caller_.Feed(fresh);
    const std::string replies = caller_.TakeReplies();
    if (!replies.empty()) door_->Write(replies);
  }
  for (const auto& console : consoles_) console->Pump();
}

bool HostedDoor::WaitUntil(const std::function<bool()>& done, Limit limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // One pass and one check come before the deadline is looked at, so even a limit of 0 tests
    // `done` once.
    PumpOnce(0);
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    PumpOnce(20);
  }
}

bool HostedDoor::WaitForEnd(SysopConsole& console, Limit limit) {
  return WaitUntil(
      [&] {
        console.Pump();
        // The exit alone is not enough: the terminal must be gone too, so that the last output is
        // not still unread.
        return console.Program().Ended() && console.Program().Terminal() < 0;
      },
      limit);
}

bool HostedDoor::WaitForDoorEnd(Limit limit) {
  // With no door started this stays false until the limit passes.
  return WaitUntil([&] { return door_ && door_->Ended(); }, limit);
}

}  // namespace taviron::e2e
