// Sizing of the area-related tables, the reading of FLSEARCH.BBS into the
// AreaTable, and the rule deciding which areas the caller may use.
#include "door/areas/area_table.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>

#include "door/session/failure.h"
#include "layers/file_layouts/layouts.h"
#include "layers/file_layouts/little_endian.h"
#include "layers/platform/trim.h"

namespace taviron::areas {
namespace {

constexpr std::uint64_t kBytesPerRow = 384;
constexpr std::uint64_t kMaxCapacity = 32767;
using bbs_files::flsearch::kFlagsOffset;
using bbs_files::flsearch::kNameField;
using bbs_files::flsearch::kNameLengthOffset;
using bbs_files::flsearch::kNameOffset;
using bbs_files::flsearch::kPathField;
using bbs_files::flsearch::kPathLengthOffset;
using bbs_files::flsearch::kPathOffset;
using bbs_files::flsearch::kRecordSize;
using bbs_files::flsearch::kSecurityOffset;
// Records are fetched from the file this many at a time.
constexpr std::size_t kRecordsPerRead = 64;

// Hands out whole records from a file, refilling its buffer in large reads.
class RecordSource {
 public:
  explicit RecordSource(platform::ByteFile& file) : file_(file) {}

  // The next 253 bytes, or nothing when the file ends before a whole record.
  const std::uint8_t* Next() {
    if (end_ - start_ < kRecordSize) Refill();
    if (end_ - start_ < kRecordSize) return nullptr;
    const std::uint8_t* record = buffer_.data() + start_;
    start_ += kRecordSize;
    return record;
  }

 private:
  void Refill() {
    std::copy(buffer_.begin() + static_cast<std::ptrdiff_t>(start_),
              buffer_.begin() + static_cast<std::ptrdiff_t>(end_), buffer_.begin());
    end_ -= start_;
    start_ = 0;
    while (end_ < buffer_.size()) {
      const std::size_t got = file_.Read(buffer_.data() + end_, buffer_.size() - end_);
      if (got == 0) break;
      end_ += got;
    }
  }

  platform::ByteFile& file_;
  std::array<std::uint8_t, kRecordSize * kRecordsPerRead> buffer_{};
  std::size_t start_ = 0;
  std::size_t end_ = 0;
};

// Decodes one record; false when its length bytes are out of range.
bool DecodeRecord(const std::uint8_t* record, FileArea& area) {
  const std::size_t nameLength = record[kNameLengthOffset];
  const std::size_t pathLength = record[kPathLengthOffset];
  if (nameLength > kNameField || pathLength > kPathField) return false;
  area.name.assign(reinterpret_cast<const char*>(record + kNameOffset), nameLength);
  area.path = platform::Trim({reinterpret_cast<const char*>(record + kPathOffset), pathLength});
  if (!area.path.empty() && area.path.back() == '\\') area.path.pop_back();
  area.security = bbs_files::WordAt(record, kSecurityOffset);
  std::copy_n(record + kFlagsOffset, area.flags.bits.size(), area.flags.bits.begin());
  return true;
}

void ReadAreas(Session& session, platform::ByteFile& file) {
  AreaTable& table = session.areas;
  RecordSource source(file);
  while (table.count < table.capacity) {
    const std::uint8_t* record = source.Next();
    if (record == nullptr) {
      // The read ran past the end: the normal end of the list, or a
      // truncated last record. Under FlagAndContinue this only raises the flag.
      Fail(session);
      return;
    }
    // A row is made when a load first reaches it; later loads reuse it.
    if (static_cast<std::size_t>(table.count) < table.rows.size()) {
      if (!DecodeRecord(record, table.Area(table.count + 1))) return;
    } else {
      FileArea area;
      if (!DecodeRecord(record, area)) return;
      table.rows.push_back(std::move(area));
    }
    ++table.count;
  }
}

// A file that is simply not there, in a system directory that is: the BBS
// has no areas. Anything else that stops the opening (a file that is there
// but cannot be read among them) is a real failure.
bool IsMissingFile(platform::FileSystem& files, const std::string& systemDir,
                   const std::string& fileName) {
  return files.IsDirectory(systemDir.empty() ? "\\" : systemDir) && !files.Exists(fileName);
}

}  // namespace

void SizeTables(Session& session) {
  const std::uint64_t bytes = session.platform.memory.AvailableBytes();
  std::uint64_t rows = bytes / kBytesPerRow;
  const std::uint64_t twiceRemainder = 2 * (bytes % kBytesPerRow);
  if (twiceRemainder > kBytesPerRow || (twiceRemainder == kBytesPerRow && rows % 2 == 1)) ++rows;
  const int capacity = static_cast<int>(std::clamp<std::uint64_t>(rows, 1, kMaxCapacity));

  // The capacity bounds the loads and the list; rows, entries and marks are
  // made as loads and selections reach them.
  session.areas.capacity = capacity;
  session.areas.count = 0;
  session.areas.rows.clear();
  session.areas.loadedFrom.reset();
  session.downloads.count = 0;
  session.downloads.entries.clear();
  session.selectableMarks.clear();
}

void LoadAreaTable(Session& session) {
  session.areas.count = 0;
  const std::string fileName = session.config.systemDir + "\\FLSEARCH.BBS";
  auto file = session.platform.files.OpenBytes(fileName, false);
  if (!file) {
    LogPassedOver(session, "FLSEARCH.BBS could not be read: the caller is offered no file areas",
                  session.platform.files.LastFailure());
  }
  AreaTable& table = session.areas;
  const std::optional<platform::FileStamp> stamp =
      file ? file->Stamp() : std::optional<platform::FileStamp>{};
  if (stamp && stamp == table.loadedFrom) {
    // The file is as the rows were read from it: reading it again would
    // give the same rows and count.
    table.count = table.loadedCount;
    file.reset();
  } else if (file) {
    table.loadedFrom.reset();
    // Once the file is open, a read that fails only raises the flag.
    const FailureModeScope reading(session, FailureMode::FlagAndContinue);
    ReadAreas(session, *file);
    file.reset();
    table.loadedFrom = stamp;
    table.loadedCount = table.count;
  } else if (!IsMissingFile(session.platform.files, session.config.systemDir, fileName)) {
    // Under the standing mode: GeneralError shows the error screen; under the
    // FlagAndContinue that a download check leaves standing this returns, and
    // the table stays empty.
    Fail(session);
  }
  session.readErrorFlag = false;
  // The load's last step, whatever stood before it (see area_table.h).
  SetStandingFailureMode(session, FailureMode::GeneralError);
}

void NoteEmptySearch(Session& session, const FileArea& area) {
  const std::string path(platform::Trim(area.path));
  auto& files = session.platform.files;
  if (files.IsDirectory(path.empty() ? "\\" : path)) return;
  LogPassedOver(session,
                "The directory of the area \"" + std::string(platform::Trim(area.name)) +
                    "\" is missing: its files cannot be offered",
                files.HostPath(path) + ": no such directory");
}

bool AreaAccessible(const FileArea& area, const CallerRecord& caller) {
  if (area.security > caller.securityLevel) return false;
  for (std::size_t set = 0; set < area.flags.bits.size(); ++set) {
    const unsigned missing = area.flags.bits[set] & ~caller.userFlags.bits[set];
    if (missing != 0) return false;
  }
  return true;
}

}  // namespace taviron::areas
