// The door's log channel, as the adapter and the bridge that run the door
// read it: a pipe whose write end the door inherits (named to it by the
// environment variable TAVIRON_LOG_FD), whose lines the reader writes into
// its own standard error, each after a prefix that names the node, so that
// journald or the host's log holds why a door ended.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace taviron::telnet {

// Cuts the bytes of the channel into lines: each line without its "\n",
// control bytes shown as "?", a line longer than kLongestDoorLogLine cut
// there. A reader of bytes from another program, so it trusts none of them.
class DoorLogLines {
 public:
  static constexpr std::size_t kLongestDoorLogLine = 4096;
  // The lines that `bytes` completes.
  std::vector<std::string> Take(std::string_view bytes);
  // What is left of an unfinished last line, once the writer has gone.
  std::optional<std::string> Rest();

 private:
  std::string partial_;
};

class DoorLogChannel {
 public:
  // Opens the pipe when `open` (the reader's standard error can take the
  // lines); otherwise the channel stays closed and every call does nothing.
  DoorLogChannel(bool open, std::string prefix);
  ~DoorLogChannel();
  DoorLogChannel(const DoorLogChannel&) = delete;
  DoorLogChannel& operator=(const DoorLogChannel&) = delete;

  // For the door's start: the write end, to become the door's descriptor 3
  // (-1 when the channel is closed), and the environment that names it
  // there (empty when closed).
  int WriteEnd() const { return write_; }
  std::vector<std::pair<std::string, std::string>> ChildEnvironment() const;
  // In the parent once the door has been started.
  void CloseWriteEnd();
  // The end to poll, -1 once the writer has gone (or the channel is closed).
  int ReadEnd() const { return read_; }
  // Writes the lines that have come; false once the writer has gone.
  bool Forward();
  // After the door's end: every line still in the pipe.
  void Finish();

 private:
  void Emit(const std::string& line) const;
  void CloseReadEnd();

  std::string prefix_;
  int read_ = -1;
  int write_ = -1;
  DoorLogLines lines_;
};

}  // namespace taviron::telnet
