// The bridge's files on disk: the host's drop file (and the EXITINFO.BBS
// beside a DORINFO file) and the write-back into them afterwards; the door's
// two files are found and written by layers/door_files.
#pragma once

#include <optional>
#include <string>

#include "layers/door_files/door_dir.h"
#include "programs/taviron-bridge/host_drop_file.h"

namespace taviron::bridge {

struct HostFiles {
  std::string dropPath;
  std::string dropText;                   // as read, for the write-back
  std::optional<std::string> recordPath;  // a DORINFO host's EXITINFO.BBS
  HostCall call;
};

// Sets `error` and returns nothing when the bridge must not go on.
std::optional<HostFiles> ReadHostFiles(const std::string& dropPath, std::string& error);

// True when a host file and a door file are one file: the door's SystemDir
// must be a directory of its own, or the door's files would replace the host's.
bool HostFilesAreDoorFiles(const HostFiles& host, const door_files::DoorFiles& door);

// Reads the door's counters and writes into the host's files what that host
// reads back: DOOR.SYS lines 29 and 30 raised by the door's rises from
// `given`, the counters the door's record started from; a DORINFO host's
// EXITINFO.BBS the door's counters at 377 to 384. Other formats get nothing.
bool WriteBack(const HostFiles& host, const door_files::DoorFiles& door, const Counters& given,
               std::string& error);

}  // namespace taviron::bridge
