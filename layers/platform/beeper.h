// The local beeper.
#pragma once

namespace taviron::platform {

class Beeper {
 public:
  virtual ~Beeper() = default;
  virtual void Beep() = 0;
};

}  // namespace taviron::platform
