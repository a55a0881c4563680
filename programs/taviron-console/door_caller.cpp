// The caller's name for the listing of doors.
#include "programs/taviron-console/door_caller.h"

#include <fstream>
#include <iterator>

#include "layers/file_layouts/layouts.h"
#include "layers/platform/dos_path.h"
#include "layers/platform/linux/terminal/cp437.h"

namespace taviron::console_client {

namespace {

// Finds a caller's name in steps, each giving nothing when its input fails: CallerOf reads
// TAVIRON.CFG, SystemDirOf picks the system directory out of it, and CallerNameOf takes the name
// from EXITINFO.BBS there. Both files are located through one DosPathResolver made for the door's
// directory and read by Head, which takes at most kMostRead bytes.
constexpr std::size_t kNameAt = bbs_files::exitinfo::kNameOffset;
constexpr std::size_t kNameLength = bbs_files::exitinfo::kNameField;
// Far more than a configuration of nine short lines or the record's start.
constexpr std::streamsize kMostRead = 65536;

std::optional<std::string> Head(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(kMostRead), '\0');
  in.read(bytes.data(), kMostRead);
  // A file shorter than the buffer puts the stream in a failed state, which is normal here; gcount
  // still tells how many bytes came.
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  return bytes;
}

}  // namespace

std::optional<std::string> SystemDirOf(std::string_view config) {
  int value = 0;
  while (!config.empty()) {
    const std::size_t end = config.find('\n');
    std::string_view line = config.substr(0, end);
    // A last line without a line feed takes all that is left, which ends the loop.
    config.remove_prefix(end == std::string_view::npos ? config.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.starts_with(';')) continue;
    // Blank lines count as values, comments do not: the lines "; note", "1", "" and "C:\BBS\" give
    // "C:\BBS".
    if (++value < 3) continue;
    if (line.ends_with('\\')) line.remove_suffix(1);
    return std::string(line);
  }
  return std::nullopt;
}

std::optional<std::string> CallerNameOf(std::string_view record) {
  // The whole field must be there, however short the name: 241 + 1 + 35 makes 277 bytes at least.
  if (record.size() < kNameAt + 1 + kNameLength) return std::nullopt;
  const auto length = static_cast<std::uint8_t>(record[kNameAt]);
  // A length of zero passes and gives an empty name, which is not the same as nothing.
  if (length > kNameLength) return std::nullopt;
  std::string name;
  for (const char byte : record.substr(kNameAt + 1, length)) {
    name += platform::linux_host::Cp437ToUtf8(static_cast<std::uint8_t>(byte));
  }
  return name;
}

std::optional<std::string> CallerOf(const std::filesystem::path& directory) {
  const platform::DosPathResolver resolver(directory.string());
  const auto config = Head(resolver.Resolve("TAVIRON.CFG"));
  if (!config) return std::nullopt;
  const auto systemDir = SystemDirOf(*config);
  if (!systemDir) return std::nullopt;
  const auto record = Head(resolver.Resolve(*systemDir + "\\EXITINFO.BBS"));
  if (!record) return std::nullopt;
  return CallerNameOf(*record);
}

}  // namespace taviron::console_client
