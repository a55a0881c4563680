// Running the built programs between two emulated terminals.
#include "tests/support/e2e/line_session.h"

#include <poll.h>

#include <vector>

#include "tests/support/e2e/persons_pace.h"

namespace taviron::e2e {

namespace {

// Without a line the session holds a null caller: pumping skips it and WaitForCaller can only time
// out, but Caller() and CallerTypes() must not be used.
std::unique_ptr<CallerTerminal> LineFor(const SampleBbs& bbs, bool withLine) {
  if (!withLine) return nullptr;
  return std::make_unique<CallerTerminal>(bbs.Door() / "COM1");
}

}  // namespace

ProgramStart DoorStart(const SampleBbs& bbs) {
  ProgramStart start;
  start.arguments = {(BuildDirectory() / "taviron").string()};
  start.directory = bbs.Door().string();
  start.environment = {"TERM=xterm-256color", "LANG=C.UTF-8", "LC_ALL=C.UTF-8"};
  return start;
}

ProgramStart TransferStart(const SampleBbs& bbs, std::vector<std::string> arguments) {
  ProgramStart start;
  start.arguments = {(bbs.DriveC() / "BIMODEM" / "BIMODEM").string()};
  // The program's path stays first, as its argument 0, and the given arguments follow it in order.
  start.arguments.insert(start.arguments.end(), arguments.begin(), arguments.end());
  start.directory = bbs.Door().string();
  return start;
}

// The line is linked before the program starts, so that it finds COM1 at once.
LineSession::LineSession(const SampleBbs& bbs, bool withLine, const ProgramStart& start)
    : caller_(LineFor(bbs, withLine)), program_(start) {}

namespace {

// Hands `start` back unchanged so that it can wrap the argument of program_'s initialiser, which
// puts the link in place before the program is started. An old COM1 goes first because
// create_symlink throws when the name exists.
ProgramStart LinkedToTheTerminal(const SampleBbs& bbs, const ProgramStart& start) {
  const std::filesystem::path link = bbs.Door() / "COM1";
  std::filesystem::remove(link);
  std::filesystem::create_symlink("/dev/tty", link);
  return start;
}

}  // namespace

// The caller can only be made in the body, since it adopts a terminal that exists once program_ is
// built. If there is none, caller_ stays null.
LineSession::LineSession(const SampleBbs& bbs, OnProgramsTerminal, const ProgramStart& start)
    : onProgramsTerminal_(true), program_(LinkedToTheTerminal(bbs, start)) {
  if (program_.Terminal() >= 0) {
    caller_ = std::make_unique<CallerTerminal>(AdoptedTerminal{program_.Terminal()});
  }
}

// Members go in reverse order of declaration, so program_ is destroyed before caller_ takes away
// the line and its COM1 link.
LineSession::~LineSession() = default;

void LineSession::PumpOnce(int waitMs) {
  std::vector<pollfd> fds;
  // When the program's terminal is the caller's line, caller_ alone reads it; a second reader here
  // would take bytes from it.
  if (program_.Terminal() >= 0 && !onProgramsTerminal_) {
    fds.push_back({program_.Terminal(), POLLIN, 0});
  }
  // A silenced caller is also left out of the poll, as its unread bytes would make every poll
  // return at once.
  if (caller_ && !callerSilent_) {
    for (int fd : caller_->Descriptors()) fds.push_back({fd, POLLIN, 0});
  }
  ::poll(fds.data(), fds.size(), waitMs);
  std::string bytes;
  if (!onProgramsTerminal_) program_.Read(bytes);
  if (!bytes.empty()) {
    localBytes_ += bytes;
    local_.Feed(bytes);
    // Answers the emulated screen has for the program's terminal queries go back as if the console
    // had sent them.
    program_.Write(local_.TakeReplies());
  }
  if (caller_ && !callerSilent_) caller_->Pump();
}

bool LineSession::WaitUntil(const std::function<bool()>& done, Limit limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (true) {
    // Tested before the deadline, so a condition met during the last pump still counts, even if
    // that pump ran past the limit.
    if (done()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    // The poll watches only for input, so bytes waiting to be written during a transfer move on
    // the next round; 5 ms instead of 20 keeps those rounds close together.
    PumpOnce(caller_ && caller_->PeerActive() ? 5 : 20);
  }
}

bool LineSession::WaitForLocal(std::string_view text, Limit limit) {
  return WaitUntil([&] { return local_.Shows(text); }, limit);
}

bool LineSession::WaitForCaller(std::string_view text, Limit limit) {
  return WaitUntil([&] { return caller_ && caller_->Screen().Shows(text); }, limit);
}

bool LineSession::WaitForEnd(Limit limit) {
  // In this mode PumpOnce never reads program_'s terminal, so only the program's end is awaited,
  // not the closing of the terminal.
  if (onProgramsTerminal_ && !caller_) return WaitUntil([&] { return program_.Ended(); }, limit);
  if (onProgramsTerminal_) {
    // The last bytes stay readable after the program has gone.
    const bool ended = WaitUntil([&] { return program_.Ended(); }, limit);
    if (ended && caller_) caller_->Pump();
    return ended;
  }
  return WaitUntil([&] { return program_.Ended() && program_.Terminal() < 0; }, limit);
}

// An echo is noticed by the growing count of received bytes, not by the screen. The caller must
// exist and not be silenced, or that count never moves.
bool LineSession::CallerTypes(std::string_view keys) {
  return TypeAtAPersonsPace(
      keys, [&](std::string_view key) { caller_->Type(key); },
      [&] { return caller_->Received().size(); },
      [&](const std::function<bool()>& done, Limit limit) { return WaitUntil(done, limit); });
}

}  // namespace taviron::e2e
