// From the bytes on the line to the files of the run and the display.
#include "programs/bimodem/transfer_watch.h"

#include <algorithm>
#include <cctype>

namespace taviron::bimodem {

namespace {

// Compares without regard to case, so "README.TXT" and "readme.txt" are the same name. The casts
// matter because tolower is undefined for a negative char, which a name byte from 0x80 up can be.
bool SameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

}  // namespace

// The result is a view into `path` and lives no longer than its storage. A path that ends in a
// separator gives an empty part.
std::string_view LastPart(std::string_view path) {
  const std::size_t separator = path.find_last_of("\\/");
  return separator == std::string_view::npos ? path : path.substr(separator + 1);
}

TransferWatch::TransferWatch(Reporter& reporter, bool sending, std::vector<std::string> names)
    : reporter_(reporter), sending_(sending), names_(std::move(names)) {}

// The frame readers go by role, not by direction: when this side sends, bytes to the line are the
// sender's, and when it receives they are the receiver's.
void TransferWatch::ToLine(std::string_view bytes, Time now) {
  sending_ ? Sender(bytes, now) : Receiver(bytes, now);
}

void TransferWatch::FromLine(std::string_view bytes, Time now) {
  sending_ ? Receiver(bytes, now) : Sender(bytes, now);
}

void TransferWatch::Sender(std::string_view bytes, Time now) {
  tracker_.FromSender(senderFrames_.Feed(bytes), now);
  // Each new offer is matched, in order, to the next listed file of its name.
  while (matches_.size() < tracker_.Files().size()) {
    const std::string& offered = tracker_.Files()[matches_.size()].name;
    int next = 0;
    // The search starts one past the highest index matched so far: after matches 0, -1 and 2 it
    // starts at 3. A name listed twice thus goes to its entries in turn, and no entry is matched
    // twice.
    for (int earlier : matches_) next = std::max(next, earlier + 1);
    int match = -1;
    for (std::size_t i = static_cast<std::size_t>(next); i < names_.size(); ++i) {
      if (SameName(LastPart(names_[i]), LastPart(offered))) {
        match = static_cast<int>(i);
        break;
      }
    }
    // An offer without a match is stored as -1, which keeps matches_ in step with the tracker's
    // files and lets the loop end.
    matches_.push_back(match);
  }
  Show(now, false);
}

void TransferWatch::Receiver(std::string_view bytes, Time now) {
  tracker_.FromReceiver(receiverFrames_.Feed(bytes), now);
  Show(now, false);
}

void TransferWatch::ProgramSays(std::string_view line) {
  // lrzsz's own name before its messages says nothing to the sysop.
  for (std::string_view prefix : {"sz: ", "rz: ", "lsz: ", "lrz: "}) {
    if (line.starts_with(prefix)) line.remove_prefix(prefix.size());
  }
  if (!line.empty()) reporter_.Message(line);
}

// Brings out a state that the reporter held back to limit redrawing, even when no byte arrives.
void TransferWatch::Tick(Time now) {
  Show(now, false);
}

void TransferWatch::Show(Time now, bool changed) {
  const TrackedFile* file = tracker_.Current();
  // A change of file is drawn at once, while mere progress waits for the reporter's redraw
  // interval. The pointer in shown_ is only compared, never followed.
  changed = changed || file != shown_ || tracker_.Files().size() != shownCount_;
  shown_ = file;
  shownCount_ = tracker_.Files().size();
  ProgressState state;
  if (!file) {
    // Before the first file, between files and after the last one the
    // caller's program has the word.
    state.heading =
        sending_ ? "Waiting for the caller's program" : "Waiting for the caller's uploads";
    if (sending_) {
      int whole = 0;
      for (const TrackedFile& done : tracker_.Files()) {
        whole += done.state == TrackedFile::State::Whole ? 1 : 0;
      }
      if (whole > 0) {
        state.heading +=
            " (" + std::to_string(whole) + " of " + std::to_string(names_.size()) + " sent)";
      }
    }
    reporter_.Progress(state, changed);
    return;
  }
  const std::size_t index = tracker_.Files().size() - 1;
  state.heading = sending_ ? "Sending" : "Receiving";
  if (sending_) {
    state.count = static_cast<int>(names_.size());
    const int match = index < matches_.size() ? matches_[index] : -1;
    // The sysop sees the place in the list, counted from 1; an unmatched offer shows its place
    // among the offers instead.
    state.index = match >= 0 ? match + 1 : static_cast<int>(index) + 1;
    state.name = match >= 0 ? names_[static_cast<std::size_t>(match)] : file->name;
  } else {
    state.index = static_cast<int>(index) + 1;
    state.name = file->name;
  }
  state.size = file->size;
  state.done = file->position;
  if (file->state != TrackedFile::State::Offered) {
    const double seconds = std::chrono::duration<double>(now - file->dataStart).count();
    // Only bytes moved since startAt count: from 1,000,000 to 1,500,000 in 5 seconds is 100,000 a
    // second. Below 0.2 seconds the quotient would be meaningless, so no rate is set.
    if (seconds > 0.2 && file->position > file->startAt) {
      state.rate = double(file->position - file->startAt) / seconds;
    }
  }
  reporter_.Progress(state, changed);
}

}  // namespace taviron::bimodem
