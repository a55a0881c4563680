// The sysop's local keyboard.
#pragma once

#include <string>

namespace taviron::platform {

// PC scan codes of the extended keys the door knows by name.
inline constexpr char kScanAltH = 35;
inline constexpr char kScanF1 = 59;

class Keyboard {
 public:
  virtual ~Keyboard() = default;
  // Non-blocking: the next waiting key, or empty. An ordinary key is one byte
  // (Enter 13, Backspace 8); an extended key is NUL followed by its scan code.
  virtual std::string ReadKey() = 0;
  // True when a key waits, without taking it.
  virtual bool KeyWaiting() = 0;
};

}  // namespace taviron::platform
