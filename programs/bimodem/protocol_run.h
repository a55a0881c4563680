// Runs one lrzsz program (sz or rz) against the caller's line. The program
// talks through a socket pair that this side relays to and from the line, so
// it can be stopped when the caller never answers, so that it cannot change
// the line's settings, and so that a watcher sees every byte at the moment it
// goes to or comes from the line. What the program writes on its standard
// error comes back as lines, never onto the sysop's terminal.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace taviron::bimodem {

struct ProtocolResult {
  bool succeeded = false;  // the program ended with exit status 0
  bool answered = false;   // the caller sent at least one byte
  double seconds = 0;
};

// Sees the relay's traffic; every call gets the time it happened.
class LineWatch {
 public:
  using Time = std::chrono::steady_clock::time_point;
  virtual ~LineWatch() = default;
  // Bytes just written to the line.
  virtual void ToLine(std::string_view bytes, Time now) = 0;
  // Bytes just read from the line.
  virtual void FromLine(std::string_view bytes, Time now) = 0;
  // One line of the program's standard error, without its line end.
  virtual void ProgramSays(std::string_view line) = 0;
  // Once per pass of the relay, and at the time NextTick asks for.
  virtual void Tick(Time now) = 0;
  // When Tick has something to do that no byte will bring about (a redraw
  // held back); nothing when it waits only for the traffic.
  virtual std::optional<Time> NextTick() const { return std::nullopt; }
  // True while the watcher wants to know when the line's output queue empties.
  virtual bool AwaitsDrain() const { return false; }
  virtual void LineDrained(Time /*now*/) {}
};

// Settings added to the program's environment.
using Environment = std::vector<std::pair<std::string, std::string>>;

// Runs `arguments` (found through PATH) in `directory` with its standard
// input and output connected to `line`. When the caller has sent nothing
// `waitSeconds` after the start, the program is stopped.
ProtocolResult RunOverLine(int line, const std::vector<std::string>& arguments,
                           const std::string& directory, int waitSeconds, LineWatch& watch,
                           const Environment& environment = {});

}  // namespace taviron::bimodem
