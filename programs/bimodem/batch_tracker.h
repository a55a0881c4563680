// Follows the files of one ZMODEM session from the frames both sides send,
// with the time each frame passed this program: when a file's data started,
// how far it has come, when its data ended, and whether the receiver took it
// whole. A file's time runs from its first data header to the end of its
// data, so neither the receiver's wait before a file (opening it, asking its
// user) nor its wait after one counts.
//
// A file is whole once the receiver has confirmed it: it asks for the next
// file (ZRINIT) after the file's end of data was sent, or answers the
// sender's ZFIN then. What the sender makes of the line (a line that hands
// the receiver's replies on twice makes sz go back over the data, take the
// late confirmation for a skip and say so) does not change that.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "programs/bimodem/zmodem_frames.h"

namespace taviron::bimodem {

using Clock = std::chrono::steady_clock;

struct TrackedFile {
  enum class State { Offered, Sending, DataEnded, Whole, Skipped, Failed };
  std::string name;            // as the sender offered it
  std::uint64_t size = 0;      // as the sender announced it
  std::uint64_t position = 0;  // bytes of the file sent so far
  std::uint64_t startAt = 0;   // where the data began (a resumed file)
  State state = State::Offered;
  Clock::time_point dataStart;  // the first data header
  Clock::time_point dataEnd;    // the end of the data, once known
  bool endSettled = false;      // the end has reached the receiver's side of the line
  // The sender has sent an end of data for the file. It stays set when the
  // sender goes back over data afterwards (a repeated or stale request of the
  // receiver), since the receiver may confirm the first end all the same.
  bool endSent = false;
  std::uint64_t endPosition = 0;  // where that end of data stood

  double Seconds() const { return std::chrono::duration<double>(dataEnd - dataStart).count(); }
};

class BatchTracker {
 public:
  // Frames from the side that sends the files, once they have been handed to
  // the line (or, for a sender across the line, as they arrive).
  void FromSender(const std::vector<ZmodemEvent>& events, Clock::time_point now);
  // Frames from the receiving side.
  void FromReceiver(const std::vector<ZmodemEvent>& events, Clock::time_point now);
  // Everything handed to the line has left it (its output queue is empty).
  void LineDrained(Clock::time_point now);
  // A file whose end of data has been handed to the line but may still wait
  // in the line's output queue.
  bool AwaitsDrain() const;

  const std::vector<TrackedFile>& Files() const { return files_; }
  // The file being offered or sent, or null between files.
  const TrackedFile* Current() const;

 private:
  TrackedFile* Open();
  void Confirmed(TrackedFile& file, Clock::time_point now);
  std::vector<TrackedFile> files_;
  bool finSent_ = false;  // the sender has ended the session (ZFIN)
};

}  // namespace taviron::bimodem
