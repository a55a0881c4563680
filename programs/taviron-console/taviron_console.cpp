// taviron-console: attaches the sysop's terminal to a door that runs with no
// terminal of its own (under a BBS host or the telnet adapter), or lists the
// doors it can attach to.
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <optional>
#include <string>

#include "layers/command_line/command_line.h"
#include "programs/taviron-console/attached_view.h"
#include "programs/taviron-console/door_connection.h"
#include "programs/taviron-console/door_listing.h"

namespace {

namespace cc = taviron::console_client;
namespace cp = taviron::console_protocol;
namespace cl = taviron::command_line;

constexpr int kDone = 0;
constexpr int kFailed = 1;

constexpr char kProgram[] = "taviron-console";
constexpr char kUsage[] = "usage: taviron-console [[--wait] DOOR_DIR]\n";
constexpr char kHelp[] =
    "Attaches this terminal to the door running in DOOR_DIR (Ctrl-] detaches).\n"
    "With no DOOR_DIR, lists the doors it can attach to.\n"
    "  --wait             wait for a door to start in DOOR_DIR first\n"
    "  -h, --help         this text\n"
    "  --version          the program's version\n";

int Fail(const std::string& why) {
  std::cerr << "taviron-console: " << why << "\n";
  return kFailed;
}

// Asks whether to take the console from the sysop who holds it.
bool AskTakeOver(const std::string& holder) {
  std::cout << "This door's console is held by " << (holder.empty() ? "another sysop" : holder)
            << ".\nTake it over? [y/N] " << std::flush;
  std::string answer;
  if (!std::getline(std::cin, answer)) return false;
  return !answer.empty() && (answer[0] == 'y' || answer[0] == 'Y');
}

// Puts a line below the door's last screen without scrolling that screen:
// on row 26 when the terminal has it (the line ends only where a row follows
// for the shell's prompt), else over the status row.
void SayBelowTheScreen(const std::string& said) {
  winsize size{};
  const int rows = ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) == 0 ? size.ws_row : 0;
  const int row = rows >= 26 ? 26 : 25;
  std::cout << "\x1b[" << row << ";1H\x1b[2K" << said << (rows > 26 ? "\n" : "") << std::flush;
}

// Why no door can ever offer its console in `directory`, found before any
// wait: it is missing or no directory, or the door refuses to make its
// socket there because the directory is writable by its group or by others.
std::optional<std::string> NeverAConsoleIn(const std::string& directory) {
  struct stat info {};
  if (::stat(directory.c_str(), &info) != 0) return directory + ": " + std::strerror(errno);
  if (!S_ISDIR(info.st_mode)) return directory + ": not a directory";
  if ((info.st_mode & (S_IWGRP | S_IWOTH)) != 0) {
    return "no door offers its console in " + directory +
           ": the directory is writable by its group or by others, where the door makes no "
           "socket (chmod go-w " +
           directory + ")";
  }
  return std::nullopt;
}

int Attach(const std::string& directory, bool wait) {
  if (::isatty(STDIN_FILENO) != 1 || ::isatty(STDOUT_FILENO) != 1) {
    return Fail("the sysop's console needs a terminal");
  }
  if (const auto never = NeverAConsoleIn(directory)) return Fail(*never);
  cc::DoorConnection door;
  const auto outcome = cc::ConnectWhenReady(door, directory, wait);
  switch (outcome) {
    case cc::DoorConnection::Outcome::Connected:
      break;
    case cc::DoorConnection::Outcome::NoSocket:
      return Fail("no door offers its console in " + directory + " (no " +
                  std::string(cp::kSocketName) + ")");
    case cc::DoorConnection::Outcome::NotOwn:
      return Fail("the door in " + directory + " is another user's");
    case cc::DoorConnection::Outcome::Refused:
      return Fail("not allowed to connect to the door in " + directory);
    case cc::DoorConnection::Outcome::NoAnswer:
      return Fail("no door answers in " + directory + " (it has ended?)");
  }
  cp::Hello hello{cp::kVersion, 0, cc::SysopName()};
  for (;;) {
    if (!door.Send(cp::EncodeHello(hello))) return Fail("the door closed the connection");
    auto message = door.Receive(std::chrono::seconds(2));
    if (!message && !door.Closed() && !door.Failed()) {
      // The door answers from its waits; while the transfer program runs it
      // is waiting for that program instead.
      std::cout << "Waiting for the door to answer (a transfer may be running)...\n" << std::flush;
      message = door.Receive(std::chrono::hours(24));
    }
    if (!message) {
      if (door.Closed() && door.Silent()) return Fail("the door refused this connection");
      return Fail("the door did not answer");
    }
    if (message->type == cp::Type::Bye) {
      const auto bye = cp::DecodeBye(message->payload);
      return Fail(bye ? bye->text : "the door refused");
    }
    const auto welcome =
        message->type == cp::Type::Welcome ? cp::DecodeWelcome(message->payload) : std::nullopt;
    if (!welcome || welcome->version != cp::kVersion) {
      return Fail("the door speaks another console protocol");
    }
    if (welcome->state == cp::WelcomeState::Attached) break;
    if (welcome->state != cp::WelcomeState::Busy || !AskTakeOver(welcome->holder)) {
      return Fail("not attached");
    }
    hello.flags = cp::kHelloTakeOver;
  }
  std::string help = " taviron-console: " + directory;
  const std::string keys = " | keys go to the door | Ctrl-] detaches ";
  if (help.size() + keys.size() > 80) help = " taviron-console";
  help += keys;
  const cc::AttachResult result = cc::RunAttached(door, help);
  // Below the door's last screen, which stays in view.
  std::string said;
  switch (result.end) {
    case cc::AttachEnd::SessionEnded:
      said = "The door's session has ended.";
      break;
    case cc::AttachEnd::Detached:
      said = "Detached; the door runs on.";
      break;
    case cc::AttachEnd::TakenOver:
      said = result.text.empty() ? "Another sysop has taken over." : result.text;
      break;
    case cc::AttachEnd::Lost:
      said = "The door has gone.";
      break;
    case cc::AttachEnd::BadInput:
      said = "The door sent what this console does not understand.";
      break;
  }
  SayBelowTheScreen(said);
  return result.end == cc::AttachEnd::Lost || result.end == cc::AttachEnd::BadInput ? kFailed
                                                                                    : kDone;
}

}  // namespace

int main(int argc, char** argv) {
  static constexpr cl::OptionRule kRules[] = {
      {"wait", cl::Takes::Nothing}, cl::kHelpOption, cl::kVersionOption};
  int status = kDone;
  const auto line = cl::ReadCommandLine(argc, argv, kRules, {kProgram, kUsage, kHelp}, status);
  if (!line) return status;
  const bool wait = line->Has("wait");
  if (line->operands.size() > 1)
    return cl::RefuseCommandLine(kProgram, "one DOOR_DIR at most", kUsage);
  if (wait && line->operands.empty())
    return cl::RefuseCommandLine(kProgram, "--wait needs DOOR_DIR", kUsage);
  if (!line->operands.empty()) return Attach(line->operands.front(), wait);
  const auto roots = cc::SearchedDirectories();
  if (cc::ListDoors(roots, std::cout) == 0) {
    std::string searched;
    for (const auto& root : roots) searched += (searched.empty() ? "" : ", ") + root;
    std::cout << "No door to attach to under " << searched << ".\n";
    return kFailed;
  }
  return kDone;
}
