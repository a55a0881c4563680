// The two files the door reads about its caller (its caller record
// EXITINFO.BBS and its drop file DORINFO<node>.DEF) made from a call, the
// counters the door writes back into the record, and the values of
// TAVIRON.CFG that say where the files go. Pure: bytes in, bytes out.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layers/door_files/host_call.h"
#include "layers/file_layouts/layouts.h"

namespace taviron::door_files {

// Offsets of the caller record that the door reads.
using bbs_files::exitinfo::kAnsiBit;
using bbs_files::exitinfo::kAttributeOffset;
using bbs_files::exitinfo::kChatOffset;
using bbs_files::exitinfo::kCityField;
using bbs_files::exitinfo::kCityOffset;
using bbs_files::exitinfo::kCountersOffset;
using bbs_files::exitinfo::kCountersSize;
using bbs_files::exitinfo::kDailyLimitOffset;
using bbs_files::exitinfo::kFlagOffset;
using bbs_files::exitinfo::kNameField;
using bbs_files::exitinfo::kNameOffset;
using bbs_files::exitinfo::kSecurityOffset;
using bbs_files::exitinfo::kTodayOffset;
// A record the bridge makes holds every byte up to the chat wish.
constexpr std::size_t kRecordSize = kChatOffset + 1;
constexpr std::size_t kMaxRecordBytes = 64 * 1024;

// Fills the caller fields of `call` from a host's EXITINFO.BBS; false with
// `error` set when the door would refuse the record.
bool DecodeHostRecord(const std::vector<std::uint8_t>& record, HostCall& call, std::string& error);

// The door's EXITINFO.BBS: a DORINFO host's record as it stands, with a
// daily limit of 0 replaced by kNoDailyLimit; otherwise a record of
// kRecordSize bytes, zero where the door reads nothing.
std::vector<std::uint8_t> DoorRecord(const HostCall& call);

// The counters the door's record starts from where the host's limits decide
// (--host-ratios, for hosts that keep no upload counters for the door): the
// most uploads the fields hold and no downloads, so that the ratio rules,
// with any LIMITS.BBS factor of 1 or more, let through whatever the daily
// limit lets through. The write-back counts the door's rises from these.
inline constexpr Counters kHostRatioCounters{
    .uploads = 65535, .downloads = 0, .uploadKB = 65535, .downloadKB = 0};

// The door's DORINFO<node>.DEF: twelve lines, each ended by CR LF.
std::string DoorDropFile(const HostCall& call, std::string_view doorBbsName);

// The line-5 speed the door is given for a remote caller: 19200 above 19200,
// else the fastest speed the door serves that is not above the host's.
std::uint32_t DoorLineSpeed(std::uint32_t hostSpeed);

// The counters at 377 to 384 of a caller record; nothing when it is shorter.
std::optional<Counters> RecordCounters(const std::vector<std::uint8_t>& record);
void PutCounters(std::vector<std::uint8_t>& record, const Counters& counters);

// How far the door raised each counter (a counter that fell counts 0).
Counters Rise(const Counters& before, const Counters& after);

// TAVIRON.CFG's values that the bridge needs.
struct DoorConfigValues {
  std::string bbsName;     // line 1
  std::string systemDir;   // line 3, one trailing backslash dropped
  std::string nodeNumber;  // line 7, leading blanks dropped
};
std::optional<DoorConfigValues> ReadDoorConfigText(std::string_view text, std::string& error);

}  // namespace taviron::door_files
