// The host's side of the bridge: a host's drop file read into the call it
// describes, and DOOR.SYS raised by the door's downloads afterwards. Pure:
// bytes in, bytes out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "layers/door_files/door_files.h"
#include "layers/door_files/host_call.h"

namespace taviron::bridge {

// The call and the door's files as the bridge speaks of them.
using door_files::CommType;
using door_files::Counters;
using door_files::DropFormat;
using door_files::HostCall;
using door_files::kHostRatioCounters;
using door_files::kNoDailyLimit;

// The format a drop file's name says (letter case ignored, any directory
// before it): DOOR.SYS (either variant, settled by its content),
// DOOR32.SYS, or DORINFO followed by up to two letters or digits and .DEF.
std::optional<DropFormat> FormatFromName(std::string_view fileName);

struct ReadResult {
  std::optional<HostCall> call;
  std::string error;  // set when call is empty: what is wrong, for the sysop
};

// Reads a host's drop file. `hostRecord` is the EXITINFO.BBS beside a
// DORINFO file, when there is one. Lines end in LF or CR LF.
ReadResult ReadHostDropFile(std::string_view fileName, std::string_view text,
                            const std::optional<std::string>& hostRecord);

// DOOR.SYS with line 29 (total downloads) raised by `downloads` and line 30
// (kilobytes downloaded today) by `kilobytes`; every other byte as it was.
// Nothing when those lines are not numbers.
std::optional<std::string> RaiseDoorSysCounters(std::string_view doorSys, std::uint64_t downloads,
                                                std::uint64_t kilobytes);

}  // namespace taviron::bridge
