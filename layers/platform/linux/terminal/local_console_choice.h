// Whether the door has a local console: a terminal on standard input and
// output that is not the caller's line. A host that starts the door on a
// pseudo-terminal of its own makes that terminal the caller's line, and then
// nothing of the local console may be written there.
#pragma once

#include <sys/types.h>

#include <span>
#include <string>
#include <vector>

namespace taviron::platform::linux_host {

// What fstat (or stat) told about one open descriptor or one named device.
struct DeviceFacts {
  bool present = false;    // the descriptor is open, the name exists
  bool terminal = false;   // a terminal (isatty)
  bool character = false;  // a character device: compared by st_rdev
  dev_t rdev = 0;
  dev_t dev = 0;
  ino_t ino = 0;
};

enum class LocalConsole {
  Terminal,        // standard input and output are the sysop's terminal
  NoTerminal,      // standard input or output is not a terminal at all
  TerminalIsLine,  // the terminal is the caller's line
};

// True when both facts name one device: character devices by the device
// number, anything else by file system and inode.
bool SameDevice(const DeviceFacts& a, const DeviceFacts& b);

// The choice from the facts of standard input, standard output and every
// device that the caller's line may be opened on.
LocalConsole ChooseLocalConsole(const DeviceFacts& input, const DeviceFacts& output,
                                std::span<const DeviceFacts> lines);

// The facts of an open descriptor; the device behind /dev/tty or
// /dev/console is looked up so that it compares with its real name.
DeviceFacts FactsOfDescriptor(int fd);
// The facts of the device a path names (symbolic links followed); a name
// for the controlling terminal or the console is resolved the same way.
DeviceFacts FactsOfPath(const std::string& path);

// The choice for this process, with `lineDevices` the devices that the
// caller's line may be opened on (the COM1 and COM2 entries or their
// defaults).
LocalConsole FindLocalConsole(const std::vector<std::string>& lineDevices);
// The same with the facts of standard input and output gathered once before,
// for a choice made again when the line is known.
LocalConsole FindLocalConsole(const DeviceFacts& input, const DeviceFacts& output,
                              const std::vector<std::string>& lineDevices);

}  // namespace taviron::platform::linux_host
