// UTF-8 read one code point at a time, for the sysop's text that becomes
// code page 437 bytes in the BBS's files.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace taviron::sysop_text {

// The code point at `at` in `text`, with `at` moved past it; nothing (and
// `at` left alone) for a malformed sequence: a stray continuation byte, a
// sequence cut short, an overlong form, a surrogate or a value above
// U+10FFFF. `at` must be below text.size().
std::optional<char32_t> NextCodePoint(std::string_view text, std::size_t& at);

}  // namespace taviron::sysop_text
