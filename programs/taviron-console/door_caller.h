// Who is on a door: the caller's name from the caller record the door was
// started with, found as the door finds it (TAVIRON.CFG in the door's
// directory names the system directory, which holds EXITINFO.BBS). For the
// listing of doors; the door's own reading of these files is not shared.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace taviron::console_client {

// The system directory, the third value of TAVIRON.CFG's text (lines that
// begin with ";" are comments; lines end in CR LF or LF), without one
// trailing backslash; nothing when the text has fewer than three values.
std::optional<std::string> SystemDirOf(std::string_view config);

// The caller's name in EXITINFO.BBS's bytes (a length byte at offset 241,
// then up to 35 characters), as UTF-8 with the PC's glyphs; nothing when the
// record is too short or the length is over 35.
std::optional<std::string> CallerNameOf(std::string_view record);

// Both, for the door in `directory`; nothing when a file cannot be read.
std::optional<std::string> CallerOf(const std::filesystem::path& directory);

}  // namespace taviron::console_client
