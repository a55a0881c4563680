// Code page 437, the PC's character set, as Unicode: how the screen's bytes
// are shown on a Unicode terminal and how typed characters become bytes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace taviron::platform::linux_host {

// The glyph of a byte as the PC shows it; 0 shows as a blank.
char32_t Cp437ToUnicode(std::uint8_t byte);

// The byte whose glyph is `codePoint`; ASCII maps to itself. Nothing when code
// page 437 has no such character.
std::optional<std::uint8_t> UnicodeToCp437(char32_t codePoint);

// The UTF-8 form of a byte's glyph.
std::string Cp437ToUtf8(std::uint8_t byte);

// A plain ASCII stand-in for a byte, for terminals that cannot show Unicode.
char Cp437ToAscii(std::uint8_t byte);

}  // namespace taviron::platform::linux_host
