// A copy of a built program beside a stand-in door that will not end: it
// writes a line to COM1, notes each SIGHUP and SIGTERM in its directory and
// goes on, never reading its line. The programs find their door beside
// themselves, so the copy runs this one; what they do to it shows how they
// stop a door that ignores a hang-up.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>

#include "tests/support/temp_dir.h"

namespace taviron::e2e {

inline constexpr char kStubbornDoorGreeting[] = "stubborn door";

class BesideStubbornDoor {
 public:
  // Copies the built `program` (such as "taviron-bridge").
  explicit BesideStubbornDoor(const std::string& program);

  std::filesystem::path Program() const { return program_; }
  // What the door noted in `doorDir`: "HUP" and "TERM", one a line, in turn.
  static std::string SignalsNoted(const std::filesystem::path& doorDir);
  // The door's process id as it wrote it in `doorDir`, -1 before.
  static pid_t DoorPid(const std::filesystem::path& doorDir);

 private:
  fixtures::TempDir dir_{"stubborn"};
  std::filesystem::path program_;
};

// True once `pid` is gone or a zombie nobody here reaps.
bool ProcessGone(pid_t pid);

}  // namespace taviron::e2e
