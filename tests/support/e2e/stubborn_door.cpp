// The stand-in door that ignores hang-ups, and the copy of a program that
// runs it.
#include "tests/support/e2e/stubborn_door.h"

#include <fstream>
#include <iterator>

#include "tests/support/e2e/sample_bbs.h"

namespace taviron::e2e {

namespace fs = std::filesystem;

namespace {

// The door's line is its COM1 entry, as the adapter and the bridge make it.
std::string Script() {
  return std::string(
             "#!/bin/sh\n"
             "trap 'echo HUP >> door-signals' HUP\n"
             "trap 'echo TERM >> door-signals' TERM\n"
             "printf '") +
         kStubbornDoorGreeting +
         "\\r\\n' > COM1\n"
         "echo $$ > door-pid\n"
         "while :; do sleep 0.1; done\n";
}

}  // namespace

BesideStubbornDoor::BesideStubbornDoor(const std::string& program) {
  program_ = dir_.Path() / program;
  fs::copy_file(BuildDirectory() / program, program_);
  fs::permissions(program_, fs::perms::owner_all);
  const fs::path door = dir_.Path() / "taviron";
  std::ofstream(door) << Script();
  fs::permissions(door, fs::perms::owner_all);
}

std::string BesideStubbornDoor::SignalsNoted(const fs::path& doorDir) {
  return FileBytes(doorDir / "door-signals");
}

pid_t BesideStubbornDoor::DoorPid(const fs::path& doorDir) {
  std::ifstream in(doorDir / "door-pid");
  pid_t pid = -1;
  if (!(in >> pid)) return -1;
  return pid;
}

bool ProcessGone(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  const std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  return close == std::string::npos || text.compare(close + 2, 1, "Z") == 0;
}

}  // namespace taviron::e2e
