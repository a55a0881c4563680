// What a host's drop file says about the call: the caller's record as the
// door needs it, the line and the numbers the write-back starts from. The
// bridge fills it from a host's drop file, taviron-record from the sysop's
// named fields; the door's two files are made from it.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace taviron::door_files {

enum class DropFormat { DoorSys52, DoorSys31, Door32, Dorinfo };

// How the host hands over the caller: at its console, on a serial line (for
// a native door on Linux: the bridge's own standard input and output), or
// as a socket descriptor.
enum class CommType { Local, Serial, Socket };

// The four transfer counters of the caller's record, in file order.
struct Counters {
  std::uint16_t uploads = 0;
  std::uint16_t downloads = 0;
  std::uint16_t uploadKB = 0;
  std::uint16_t downloadKB = 0;
  bool operator==(const Counters&) const = default;
};

struct HostCall {
  DropFormat format = DropFormat::DoorSys52;
  CommType comm = CommType::Serial;
  int socketHandle = -1;    // DOOR32.SYS line 2 with comm type 2
  std::uint32_t speed = 0;  // the host's line speed in bits per second
  std::string bbsName;      // empty when the drop file does not give it
  std::string sysopName;
  std::string userName;  // at most 35 characters
  std::string city;      // at most 25 characters
  bool ansi = false;
  std::array<std::uint8_t, 4> flags{};
  std::uint16_t securityLevel = 0;
  Counters counters;
  std::uint16_t todayKB = 0;
  std::uint16_t dailyLimitKB = 0;
  bool wantsChat = false;
  std::int16_t minutesLeft = 0;
  // A DORINFO host's EXITINFO.BBS, byte for byte; empty for other formats.
  std::vector<std::uint8_t> hostRecord;
};

// The door's daily limit where a host gives none (or 0, which no host means
// as "nothing today"): the largest the field holds, so the host's own limits
// decide.
constexpr std::uint16_t kNoDailyLimit = 65535;

}  // namespace taviron::door_files
