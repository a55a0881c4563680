// The door's caller files on disk: any file read whole within a limit, the
// door's EXITINFO.BBS and DORINFO<node>.DEF found through its TAVIRON.CFG
// as the door finds them, and both written at once.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

#include "layers/door_files/door_files.h"
#include "layers/door_files/host_call.h"

namespace taviron::door_files {

// The whole file `path`, at most `limit` bytes; nothing (with `error`
// naming the file) when it cannot be read, is no plain file or is longer.
std::optional<std::string> ReadWholeFile(const std::string& path, std::size_t limit,
                                         std::string& error);

// The directory part of `path`: "." without a slash, "/" for the root.
std::string DirectoryOf(const std::string& path);

struct DoorFiles {
  std::string recordPath;  // the door's EXITINFO.BBS
  std::string dropPath;    // the door's DORINFO<node>.DEF
  DoorConfigValues config;
};

// The door's two files in `doorDir`; nothing with `error` when TAVIRON.CFG
// cannot be read or its SystemDir is no directory.
std::optional<DoorFiles> LocateDoorFiles(const std::string& doorDir, std::string& error);

// Writes both door files, or neither.
bool WriteDoorFiles(const DoorFiles& door, const HostCall& call, std::string& error);

}  // namespace taviron::door_files
