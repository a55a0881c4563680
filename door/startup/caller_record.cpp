// Reads the caller's record from EXITINFO.BBS and writes the four transfer
// counters back in place. The file is walked field by field to its end, so a
// record that stops short fails at the first field the door has to convert.
#include "door/startup/caller_record.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "layers/file_layouts/layouts.h"
#include "layers/file_layouts/little_endian.h"
#include "layers/node_check/caller_files.h"

namespace taviron::startup {

namespace {

using bbs_files::exitinfo::kAnsiBit;
using bbs_files::exitinfo::kAttributeOffset;
using bbs_files::exitinfo::kChatOffset;
using bbs_files::exitinfo::kCityField;
using bbs_files::exitinfo::kCityOffset;
using bbs_files::exitinfo::kCountersOffset;  // uploads, downloads, upload KB, download KB
using bbs_files::exitinfo::kCountersSize;
using bbs_files::exitinfo::kDailyLimitOffset;
using bbs_files::exitinfo::kFlagOffset;  // four sets, 361 to 364
using bbs_files::exitinfo::kNameField;
using bbs_files::exitinfo::kNameOffset;
using bbs_files::exitinfo::kSecurityOffset;
using bbs_files::exitinfo::kTodayOffset;

std::string RecordPath(const Session& session) {
  return session.config.systemDir + "\\EXITINFO.BBS";
}

std::optional<std::vector<std::uint8_t>> ReadWholeFile(Session& session) {
  auto file = session.platform.files.OpenBytes(RecordPath(session), false);
  if (!file) return std::nullopt;
  std::vector<std::uint8_t> bytes;
  std::array<std::uint8_t, 4096> chunk{};
  for (;;) {
    const std::size_t got = file->Read(chunk.data(), chunk.size());
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<long>(got));
    if (got < chunk.size()) break;
  }
  return bytes;
}

// What the walk over the file collected; a field the file ended before is empty.
struct RawRecord {
  std::optional<std::uint8_t> nameLength, cityLength;
  std::string name, city;
  std::optional<std::uint8_t> attributes;
  std::array<std::optional<std::uint8_t>, 4> flags;
  std::optional<std::uint8_t> chatWish;
  std::optional<std::uint16_t> security, today, dailyLimit;
  std::array<std::optional<std::uint16_t>, 4> counters;
};

class Walk {
 public:
  explicit Walk(const std::vector<std::uint8_t>& bytes) : bytes_(bytes) {}
  std::size_t Position() const { return position_; }
  bool AtEnd() const { return position_ >= bytes_.size(); }

  std::optional<std::uint8_t> Byte() {
    const std::size_t at = position_++;
    if (at >= bytes_.size()) return std::nullopt;
    return bytes_[at];
  }
  std::optional<std::uint16_t> Word() {
    const auto low = Byte();
    const auto high = Byte();
    if (!low || !high) return std::nullopt;
    return static_cast<std::uint16_t>(*low + 256 * *high);
  }
  // A text of `length` characters in a field of `field` bytes; the rest of
  // the field is skipped.
  std::string Text(std::size_t length, std::size_t field) {
    std::string text;
    for (std::size_t i = 0; i < length; ++i) {
      const auto byte = Byte();
      if (byte) text.push_back(static_cast<char>(*byte));
    }
    position_ += field - length;
    return text;
  }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t position_ = 0;
};

// Reads a length-prefixed text; a length above the field fails.
void ReadText(Session& session, Walk& walk, std::size_t field, std::optional<std::uint8_t>& length,
              std::string& text) {
  length = walk.Byte();
  if (!length || *length > field) {
    Fail(session);
    length.reset();
    walk.Text(0, field);
    return;
  }
  text = walk.Text(*length, field);
}

RawRecord WalkRecord(Session& session, const std::vector<std::uint8_t>& bytes) {
  RawRecord raw;
  Walk walk(bytes);
  for (;;) {
    const std::size_t at = walk.Position();
    if (at == kNameOffset) {
      ReadText(session, walk, kNameField, raw.nameLength, raw.name);
    } else if (at == kCityOffset) {
      ReadText(session, walk, kCityField, raw.cityLength, raw.city);
    } else if (at == kAttributeOffset) {
      raw.attributes = walk.Byte();
    } else if (at >= kFlagOffset && at < kFlagOffset + 4) {
      raw.flags[at - kFlagOffset] = walk.Byte();
    } else if (at == kChatOffset) {
      raw.chatWish = walk.Byte();
    } else if (at == kSecurityOffset) {
      raw.security = walk.Word();
    } else if (at >= kCountersOffset && at < kTodayOffset && (at - kCountersOffset) % 2 == 0) {
      raw.counters[(at - kCountersOffset) / 2] = walk.Word();
    } else if (at == kTodayOffset) {
      raw.today = walk.Word();
    } else if (at == kDailyLimitOffset) {
      raw.dailyLimit = walk.Word();
    } else {
      walk.Byte();
      if (walk.AtEnd()) break;
    }
  }
  return raw;
}

// Stores a converted field, or fails when the file ended before it.
template <typename Target, typename Source>
void Take(Session& session, const std::optional<Source>& field, Target& target) {
  if (!field) {
    Fail(session);
    return;
  }
  target = static_cast<Target>(*field);
}

}  // namespace

void ReadCallerRecord(Session& session) {
  const auto bytes = ReadWholeFile(session);
  if (!bytes) {
    FailWith(session, session.platform.files.LastFailure());
    return;
  }
  // The walk below fails at the first field it cannot take; the log says why
  // once.
  if (const auto fault = node_check::CallerRecordFault(*bytes)) {
    session.failureTried = session.platform.files.HostPath(RecordPath(session)) + ": " + *fault;
  }
  const RawRecord raw = WalkRecord(session, *bytes);

  CallerRecord& caller = session.caller;
  if (raw.nameLength) caller.userName = raw.name;
  if (raw.cityLength) caller.city = raw.city;
  if (raw.attributes) {
    caller.ansiGraphics = (*raw.attributes & kAnsiBit) != 0;
  } else {
    Fail(session);
  }
  for (std::size_t set = 0; set < 4; ++set)
    Take(session, raw.flags[set], caller.userFlags.bits[set]);
  session.wantsChat = raw.chatWish == std::uint8_t{1};
  Take(session, raw.security, caller.securityLevel);
  Take(session, raw.counters[0], caller.uploads);
  Take(session, raw.counters[1], caller.downloads);
  Take(session, raw.counters[2], caller.uploadKB);
  Take(session, raw.counters[3], caller.downloadKB);
  Take(session, raw.dailyLimit, caller.dailyLimitKB);
  Take(session, raw.today, caller.todayDownloadKB);
}

void WriteCallerCounters(Session& session) {
  auto file = session.platform.files.OpenBytes(RecordPath(session), true);
  if (!file) {
    LogPassedOver(session, "The caller's new counters were not written",
                  session.platform.files.LastFailure());
    Fail(session);
    return;
  }
  // A record cut short since start-up is not extended: the counters stay in
  // memory, and the file keeps every byte it has.
  const std::optional<std::uint64_t> length = file->Length();
  if (!length || *length < kTodayOffset) return;
  const CallerRecord& caller = session.caller;
  std::array<std::uint8_t, kCountersSize> bytes{};
  const std::array<std::uint16_t, 4> counters = {caller.uploads, caller.downloads, caller.uploadKB,
                                                 caller.downloadKB};
  for (std::size_t i = 0; i < counters.size(); ++i) bbs_files::PutWord(bytes, 2 * i, counters[i]);
  if (!file->Seek(kCountersOffset) || !file->Write(bytes.data(), bytes.size())) Fail(session);
}

}  // namespace taviron::startup
