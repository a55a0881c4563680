// Watches one run of sz or rz over the line: the frames of both directions
// go to a BatchTracker, the state of the file on its way goes to the progress
// display, and what the program writes on its standard error becomes the
// program's messages.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "programs/bimodem/batch_tracker.h"
#include "programs/bimodem/protocol_run.h"
#include "programs/bimodem/reporter.h"
#include "programs/bimodem/zmodem_frames.h"

namespace taviron::bimodem {

class TransferWatch : public LineWatch {
 public:
  // `sending`: this side sends the files (sz), else it receives them (rz).
  // `names`: the files to be sent, as the sysop knows them, in order; each
  // offer is matched to the next of them with the same last path part.
  TransferWatch(Reporter& reporter, bool sending, std::vector<std::string> names);

  void ToLine(std::string_view bytes, Time now) override;
  void FromLine(std::string_view bytes, Time now) override;
  void ProgramSays(std::string_view line) override;
  void Tick(Time now) override;
  std::optional<Time> NextTick() const override { return reporter_.RedrawDue(); }
  bool AwaitsDrain() const override { return tracker_.AwaitsDrain(); }
  void LineDrained(Time now) override { tracker_.LineDrained(now); }

  const BatchTracker& Tracker() const { return tracker_; }
  // For each tracked file, the index in `names` it stands for, or -1.
  const std::vector<int>& Matches() const { return matches_; }

 private:
  void Sender(std::string_view bytes, Time now);
  void Receiver(std::string_view bytes, Time now);
  void Show(Time now, bool changed);

  Reporter& reporter_;
  bool sending_;
  std::vector<std::string> names_;
  std::vector<int> matches_;
  ZmodemFrames senderFrames_;
  ZmodemFrames receiverFrames_;
  BatchTracker tracker_;
  const TrackedFile* shown_ = nullptr;
  std::size_t shownCount_ = 0;
};

// The part of a DOS or host path after its last backslash or slash.
std::string_view LastPart(std::string_view path);

}  // namespace taviron::bimodem
