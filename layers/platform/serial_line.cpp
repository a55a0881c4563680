// Parsing of the serial open request, such as "COM1:2400,N,8,1,rs,ds,RB5000",
// into the settings that the serial layer can serve.
#include "layers/platform/serial_line.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

#include "layers/platform/ascii_case.h"

namespace taviron::platform {

namespace {

constexpr std::array<std::string_view, 11> kSpeeds = {
    "75", "110", "150", "300", "600", "1200", "1800", "2400", "4800", "9600", "19200"};

bool EqualsFolded(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return UpperAscii(x) == UpperAscii(y);
         });
}

bool StartsFolded(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && EqualsFolded(text.substr(0, prefix.size()), prefix);
}

bool AllDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  for (;;) {
    const std::size_t comma = text.find(',');
    fields.push_back(text.substr(0, comma));
    if (comma == std::string_view::npos) return fields;
    text.remove_prefix(comma + 1);
  }
}

// The options name fixed behaviour of the line (no handshake, no carrier
// checks, binary bytes, the receive queue); the layer always works that way,
// so they are only checked for form. Options that would change the bytes
// (ASC, LF) or ask for parity errors (PE) are not served.
bool IsServedOption(std::string_view option) {
  if (EqualsFolded(option, "RS") || EqualsFolded(option, "BIN")) return true;
  for (std::string_view timed : {"CS", "DS", "CD", "OP"}) {
    if (StartsFolded(option, timed)) {
      const std::string_view count = option.substr(2);
      return count.size() <= 5 && AllDigits(count);
    }
  }
  for (std::string_view sized : {"RB", "TB"}) {
    if (StartsFolded(option, sized)) {
      const std::string_view count = option.substr(2);
      return !count.empty() && count.size() <= 5 && AllDigits(count);
    }
  }
  return false;
}

}  // namespace

std::optional<LineSettingsRequest> ParseOpenRequest(std::string_view request) {
  const std::size_t colon = request.find(':');
  if (colon == std::string_view::npos) return std::nullopt;

  LineSettingsRequest settings;
  const std::string_view port = request.substr(0, colon);
  if (EqualsFolded(port, "COM1")) {
    settings.port = 1;
  } else if (EqualsFolded(port, "COM2")) {
    settings.port = 2;
  } else {
    return std::nullopt;
  }

  const std::vector<std::string_view> fields = SplitFields(request.substr(colon + 1));
  if (fields.size() < 4) return std::nullopt;

  const auto speed = std::find(kSpeeds.begin(), kSpeeds.end(), fields[0]);
  if (speed == kSpeeds.end()) return std::nullopt;
  settings.speed = std::stol(std::string(*speed));

  const std::string_view parity = fields[1];
  if (parity.size() != 1) return std::nullopt;
  const char letter = UpperAscii(parity[0]);
  if (std::string_view("NOEMS").find(letter) == std::string_view::npos) return std::nullopt;
  settings.parity = letter;

  const std::string_view dataBits = fields[2];
  if (dataBits.size() != 1 || dataBits[0] < '5' || dataBits[0] > '8') return std::nullopt;
  settings.dataBits = dataBits[0] - '0';

  const std::string_view stopBits = fields[3];
  if (stopBits == "1") {
    settings.stopBitsTimesTwo = 2;
  } else if (stopBits == "1.5") {
    settings.stopBitsTimesTwo = 3;
  } else if (stopBits == "2") {
    settings.stopBitsTimesTwo = 4;
  } else {
    return std::nullopt;
  }

  for (std::size_t i = 4; i < fields.size(); ++i) {
    if (!IsServedOption(fields[i])) return std::nullopt;
  }
  return settings;
}

}  // namespace taviron::platform
