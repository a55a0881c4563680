// Decoding of terminal key bytes: terminfo strings, the xterm, VT and Linux
// console escape forms, Esc with a letter as Alt, and UTF-8 characters.
#include "layers/platform/linux/terminal/key_decoder.h"

#include <array>

#include "layers/platform/linux/terminal/cp437.h"

namespace taviron::platform::linux_host {

namespace {

constexpr char kEsc = 27;
// Longer than any key sequence; a longer run without a final byte is noise.
constexpr std::size_t kLongestSequence = 32;

// PC scan codes of the letters a to z, for Alt with a letter.
constexpr std::array<char, 26> kLetterScan = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                              49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};

bool IsLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

std::string AltLetter(char c) {
  const int index = (c >= 'a') ? c - 'a' : c - 'A';
  return ExtendedKey(kLetterScan[index]);
}

std::string FunctionKey(int number) {
  if (number == 11) return ExtendedKey(scan::kF11);
  if (number == 12) return ExtendedKey(scan::kF12);
  return ExtendedKey(static_cast<char>(scan::kF1 + number - 1));
}

std::string OrdinaryKey(unsigned char byte) {
  switch (byte) {
    case 10:
    case 13:
      return std::string(1, '\r');
    case 8:
    case 127:
      return std::string(1, '\b');
    case 0:  // Ctrl-@, which the PC keyboard sends as an extended key
      return ExtendedKey(scan::kCtrlAt);
    default:
      return std::string(1, static_cast<char>(byte));
  }
}

// Keys named by the final byte of CSI or SS3 forms (ESC [ A, ESC O P, ...).
std::string FinalByteKey(char final) {
  switch (final) {
    case 'A':
      return ExtendedKey(scan::kUp);
    case 'B':
      return ExtendedKey(scan::kDown);
    case 'C':
      return ExtendedKey(scan::kRight);
    case 'D':
      return ExtendedKey(scan::kLeft);
    case 'H':
      return ExtendedKey(scan::kHome);
    case 'F':
      return ExtendedKey(scan::kEnd);
    case 'P':
      return FunctionKey(1);
    case 'Q':
      return FunctionKey(2);
    case 'R':
      return FunctionKey(3);
    case 'S':
      return FunctionKey(4);
    case 'Z':
      return ExtendedKey(scan::kShiftTab);
    default:
      return {};
  }
}

// Keys of the ESC [ n ~ form.
std::string TildeKey(int number) {
  switch (number) {
    case 1:
    case 7:
      return ExtendedKey(scan::kHome);
    case 2:
      return ExtendedKey(scan::kInsert);
    case 3:
      return ExtendedKey(scan::kDelete);
    case 4:
    case 8:
      return ExtendedKey(scan::kEnd);
    case 5:
      return ExtendedKey(scan::kPageUp);
    case 6:
      return ExtendedKey(scan::kPageDown);
    case 11:
    case 12:
    case 13:
    case 14:
    case 15:
      return FunctionKey(number - 10);
    case 17:
    case 18:
    case 19:
    case 20:
    case 21:
      return FunctionKey(number - 11);
    case 23:
    case 24:
      return FunctionKey(number - 12);
    default:
      return {};
  }
}

}  // namespace

std::string ExtendedKey(char scanCode) {
  return std::string{'\0', scanCode};
}

KeyDecoder::KeyDecoder(bool utf8Input) : utf8_(utf8Input) {}

void KeyDecoder::AddSequence(std::string_view sequence, std::string key) {
  if (sequence.size() < 2 || sequence.front() != kEsc || key.empty()) return;
  sequences_.emplace_back(std::string(sequence), std::move(key));
}

void KeyDecoder::Feed(std::string_view bytes) {
  held_.append(bytes);
  Decode(false);
}

void KeyDecoder::Flush() {
  Decode(true);
}

std::string KeyDecoder::Next() {
  if (keys_.empty()) return {};
  std::string key = std::move(keys_.front());
  keys_.pop_front();
  return key;
}

void KeyDecoder::Decode(bool flushing) {
  while (!held_.empty()) {
    Decoded d = DecodeOne(flushing);
    if (d.step == Step::NeedMore) return;
    if (d.step == Step::Key) keys_.push_back(std::move(d.key));
    held_.erase(0, d.used);
  }
}

KeyDecoder::Decoded KeyDecoder::DecodeOne(bool flushing) const {
  const auto byte = static_cast<unsigned char>(held_[0]);
  if (byte == kEsc) return DecodeEscape(flushing);
  if (byte >= 0x80 && utf8_) return DecodeUtf8(flushing);
  return {Step::Key, 1, OrdinaryKey(byte)};
}

KeyDecoder::Decoded KeyDecoder::DecodeEscape(bool flushing) const {
  // The terminal's own strings first, the longest that matches winning.
  const std::pair<std::string, std::string>* best = nullptr;
  bool couldGrow = false;
  for (const auto& entry : sequences_) {
    const std::string& sequence = entry.first;
    if (held_.starts_with(sequence)) {
      if (best == nullptr || sequence.size() > best->first.size()) best = &entry;
    } else if (sequence.starts_with(held_)) {
      couldGrow = true;
    }
  }
  if (couldGrow && !flushing) return {Step::NeedMore};
  if (best != nullptr) return {Step::Key, best->first.size(), best->second};

  if (held_.size() == 1) {
    if (flushing) return {Step::Key, 1, std::string(1, kEsc)};
    return {Step::NeedMore};
  }
  const char second = held_[1];
  if (second == '[') return DecodeCsi(flushing);
  if (second == 'O') return DecodeSs3(flushing);
  if (IsLetter(second)) return {Step::Key, 2, AltLetter(second)};
  // Esc before anything else is the Esc key; what follows is decoded anew.
  return {Step::Key, 1, std::string(1, kEsc)};
}

KeyDecoder::Decoded KeyDecoder::DecodeCsi(bool flushing) const {
  const Decoded loneEsc{Step::Key, 1, std::string(1, kEsc)};
  // The Linux console's F1 to F5: ESC [ [ A to ESC [ [ E.
  if (held_.size() >= 3 && held_[2] == '[') {
    if (held_.size() == 3) return flushing ? loneEsc : Decoded{Step::NeedMore};
    const char letter = held_[3];
    if (letter >= 'A' && letter <= 'E') return {Step::Key, 4, FunctionKey(letter - 'A' + 1)};
    return {Step::Swallow, 4};
  }
  // Parameter bytes, intermediate bytes, then one final byte.
  std::size_t i = 2;
  int firstNumber = -1;
  bool firstDone = false;
  while (i < held_.size()) {
    const auto c = static_cast<unsigned char>(held_[i]);
    if (c >= 0x40 && c <= 0x7E) break;
    if (c < 0x20 || c > 0x3F || i >= kLongestSequence) return loneEsc;  // not a sequence
    if (!firstDone) {
      if (c >= '0' && c <= '9') {
        firstNumber = (firstNumber < 0 ? 0 : firstNumber) * 10 + (c - '0');
        if (firstNumber > 9999) firstNumber = 9999;
      } else {
        firstDone = true;
      }
    }
    ++i;
  }
  if (i == held_.size()) return flushing ? loneEsc : Decoded{Step::NeedMore};
  const char final = held_[i];
  std::string key = final == '~' ? TildeKey(firstNumber) : FinalByteKey(final);
  // Sequences for other keys, or reports the terminal sends, are dropped whole.
  if (key.empty()) return {Step::Swallow, i + 1};
  return {Step::Key, i + 1, std::move(key)};
}

KeyDecoder::Decoded KeyDecoder::DecodeSs3(bool flushing) const {
  // ESC O, then optional modifier digits, then the final byte. Alone, ESC O is
  // Alt-O.
  std::size_t i = 2;
  while (i < held_.size() && held_[i] >= '0' && held_[i] <= '9' && i < kLongestSequence) ++i;
  if (i == held_.size()) {
    if (!flushing) return {Step::NeedMore};
    if (i == 2) return {Step::Key, 2, AltLetter('O')};
    return {Step::Key, 1, std::string(1, kEsc)};
  }
  const auto final = static_cast<unsigned char>(held_[i]);
  if (final < 0x40 || final > 0x7E) {
    if (i == 2) return {Step::Key, 2, AltLetter('O')};
    return {Step::Key, 1, std::string(1, kEsc)};
  }
  std::string key = FinalByteKey(static_cast<char>(final));
  if (key.empty()) return {Step::Swallow, i + 1};
  return {Step::Key, i + 1, std::move(key)};
}

KeyDecoder::Decoded KeyDecoder::DecodeUtf8(bool flushing) const {
  const auto lead = static_cast<unsigned char>(held_[0]);
  std::size_t length = 0;
  char32_t codePoint = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    codePoint = lead & 0x1F;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    codePoint = lead & 0x0F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    codePoint = lead & 0x07;
  } else {
    return {Step::Key, 1, OrdinaryKey(lead)};  // not UTF-8: the byte as it is
  }
  for (std::size_t i = 1; i < length; ++i) {
    if (i == held_.size()) {
      if (flushing) return {Step::Key, 1, OrdinaryKey(lead)};
      return {Step::NeedMore};
    }
    const auto next = static_cast<unsigned char>(held_[i]);
    if ((next & 0xC0) != 0x80) return {Step::Key, 1, OrdinaryKey(lead)};
    codePoint = (codePoint << 6) | (next & 0x3F);
  }
  const auto byte = UnicodeToCp437(codePoint);
  // A character the PC cannot show has no key, and neither has one of the
  // pictures the PC shows for its control bytes: typed, "♪" would otherwise
  // be Enter and "⌂" Backspace.
  if (!byte.has_value() || *byte < 0x20 || *byte == 0x7F) return {Step::Swallow, length};
  return {Step::Key, length, OrdinaryKey(*byte)};
}

}  // namespace taviron::platform::linux_host
