// The whole host machine for the door's executable: every platform facility
// on Linux, wired together over one working directory.
#pragma once

#include <memory>

#include "layers/platform/platform.h"

namespace taviron::platform::linux_host {

class LinuxMachine {
 public:
  // The machine of this process: the current directory is the working
  // directory, the terminal of standard input and output (if any) is the
  // local console, and SIGHUP, SIGTERM and SIGINT end the next wait with
  // HostSignalled. Nothing (a line in the system log says why) when another
  // door runs in the current directory: this one must touch nothing there.
  static std::unique_ptr<LinuxMachine> Create();
  ~LinuxMachine();
  LinuxMachine(const LinuxMachine&) = delete;
  LinuxMachine& operator=(const LinuxMachine&) = delete;

  platform::Platform& platform();
  // Closes the line and the files and leaves the terminal with the last
  // screen visible. Runs once; later calls do nothing.
  void Shutdown();

 private:
  struct Parts;
  explicit LinuxMachine(std::unique_ptr<Parts> parts);
  std::unique_ptr<Parts> parts_;
};

}  // namespace taviron::platform::linux_host
