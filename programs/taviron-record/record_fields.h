// The sysop's side of a caller record: the named fields a sysop gives
// (UTF-8 text, whole numbers) turned into the call the
// door's files are made from, and a caller record shown back as the same
// named fields.
// Pure: text in, text out.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layers/door_files/host_call.h"

namespace taviron::record {

// UTF-8 text as code page 437 bytes, at most `field` of them; nothing (with
// `error` naming `what`) for malformed UTF-8, a character the PC cannot show,
// a control character or a text too long for its field.
std::optional<std::string> FieldText(std::string_view text, std::size_t field,
                                     std::string_view what, std::string& error);

// The caller record `record` (EXITINFO.BBS) as one "field: value" line per
// field the door reads, in the option names of taviron-record; nothing with
// `error` when the door would refuse the record.
std::optional<std::string> ShowRecord(const std::vector<std::uint8_t>& record, std::string& error);

}  // namespace taviron::record
