// Where the fields of the BBS's binary files lie: the caller record
// EXITINFO.BBS, the area list FLSEARCH.BBS and the ratio factors LIMITS.BBS.
// Offsets count bytes from the start of a record; a text is a length byte
// followed by a field of fixed width; words are little-endian
// (bbs_files/little_endian.h).
#pragma once

#include <cstddef>
#include <cstdint>

namespace taviron::bbs_files {

// EXITINFO.BBS: one caller record; only the fields the door reads are named.
namespace exitinfo {
inline constexpr std::size_t kNameOffset = 241;  // length byte, then the name
inline constexpr std::size_t kNameField = 35;
inline constexpr std::size_t kCityOffset = 277;  // length byte, then the city
inline constexpr std::size_t kCityField = 25;
inline constexpr std::size_t kAttributeOffset = 360;
inline constexpr std::uint8_t kAnsiBit = 8;          // in the attribute byte
inline constexpr std::size_t kFlagOffset = 361;      // four sets, A at 361 to D at 364
inline constexpr std::size_t kSecurityOffset = 373;  // word
// Four words: uploads, downloads, upload KB, download KB (377 to 384).
inline constexpr std::size_t kCountersOffset = 377;
inline constexpr std::size_t kCountersSize = 8;
inline constexpr std::size_t kTodayOffset = 385;       // word, KB downloaded today
inline constexpr std::size_t kDailyLimitOffset = 451;  // word, KB a day
inline constexpr std::size_t kChatOffset = 453;        // byte, 1 when the caller wants to chat
// The shortest record that holds every field the door must read (the chat
// wish may be missing).
inline constexpr std::size_t kLeastRecordSize = kDailyLimitOffset + 2;
}  // namespace exitinfo

// FLSEARCH.BBS: one record per file area.
namespace flsearch {
inline constexpr std::size_t kRecordSize = 253;
inline constexpr std::size_t kNameLengthOffset = 0;
inline constexpr std::size_t kNameOffset = 1;
inline constexpr std::size_t kNameField = 60;
inline constexpr std::size_t kPathLengthOffset = kNameOffset + kNameField;  // 61
inline constexpr std::size_t kPathOffset = kPathLengthOffset + 1;           // 62
inline constexpr std::size_t kPathField = 79;
inline constexpr std::size_t kSecurityOffset = kPathOffset + kPathField;  // 141, word
inline constexpr std::size_t kFlagsOffset = kSecurityOffset + 2;          // 143, four sets, A first
}  // namespace flsearch

// LIMITS.BBS: one record per security level, in rising order.
namespace limits {
inline constexpr std::size_t kRecordSize = 73;
inline constexpr std::size_t kSecurityOffset = 0;  // word
inline constexpr std::size_t kKbFactorOffset = 18;
inline constexpr std::size_t kFileFactorOffset = 20;
}  // namespace limits

}  // namespace taviron::bbs_files
