// Turns the bytes a terminal sends for keys into PC keys: ordinary keys as
// their byte, extended keys as NUL and the PC scan code. Pure: the caller
// feeds bytes and tells it when the input has paused, so a lone Esc can be
// told from the start of an escape sequence without a clock.
#pragma once

#include <deque>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace taviron::platform::linux_host {

// PC scan codes of the extended keys the terminal can deliver.
namespace scan {
inline constexpr char kF1 = 59;  // F2 to F10 follow: 60 to 68
inline constexpr char kF11 = static_cast<char>(133);
inline constexpr char kF12 = static_cast<char>(134);
inline constexpr char kHome = 71;
inline constexpr char kUp = 72;
inline constexpr char kPageUp = 73;
inline constexpr char kLeft = 75;
inline constexpr char kRight = 77;
inline constexpr char kEnd = 79;
inline constexpr char kDown = 80;
inline constexpr char kPageDown = 81;
inline constexpr char kInsert = 82;
inline constexpr char kDelete = 83;
inline constexpr char kShiftTab = 15;
inline constexpr char kCtrlAt = 3;
}  // namespace scan

// The two-byte form of an extended key.
std::string ExtendedKey(char scanCode);

class KeyDecoder {
 public:
  // `utf8Input`: the terminal sends UTF-8, whose characters become their code
  // page 437 bytes; otherwise every byte is taken as it comes.
  explicit KeyDecoder(bool utf8Input = true);

  // Adds a sequence the terminal's description names for a key (as read from
  // terminfo); it is tried before the built-in forms. Only sequences that
  // start with Esc are taken.
  void AddSequence(std::string_view sequence, std::string key);

  // Bytes read from the terminal.
  void Feed(std::string_view bytes);
  // No more bytes came within the waiting time: what is held is decoded as it
  // stands (a lone Esc becomes the Esc key).
  void Flush();

  // Bytes are held that may still become part of a longer sequence.
  bool Pending() const { return !held_.empty(); }
  bool HasKey() const { return !keys_.empty(); }
  // The next decoded key, empty when none.
  std::string Next();

 private:
  enum class Step { Key, Swallow, NeedMore };
  struct Decoded {
    Step step;
    std::size_t used = 0;
    std::string key{};
  };

  void Decode(bool flushing);
  Decoded DecodeOne(bool flushing) const;
  Decoded DecodeEscape(bool flushing) const;
  Decoded DecodeCsi(bool flushing) const;
  Decoded DecodeSs3(bool flushing) const;
  Decoded DecodeUtf8(bool flushing) const;

  bool utf8_;
  std::vector<std::pair<std::string, std::string>> sequences_;
  std::string held_;
  std::deque<std::string> keys_;
};

}  // namespace taviron::platform::linux_host
