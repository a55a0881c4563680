// The system log: one line per event for a sysop whose door runs with nobody
// at its console (under a daemon or a host's pseudo-terminal).
#pragma once

#include <string_view>

namespace taviron::platform {

class SystemLog {
 public:
  virtual ~SystemLog() = default;
  // Writes one line; bytes that are not printable are the log's to escape.
  virtual void Write(std::string_view line) = 0;
};

// The log of a door with a sysop at its console, who sees it all there.
class NullSystemLog : public SystemLog {
 public:
  void Write(std::string_view) override {}
};

}  // namespace taviron::platform
