// The file states of a ZMODEM session, driven by the frames of both sides.
#include "programs/bimodem/batch_tracker.h"

namespace taviron::bimodem {

namespace {

bool StillOpen(const TrackedFile& file) {
  return file.state == TrackedFile::State::Offered || file.state == TrackedFile::State::Sending ||
         file.state == TrackedFile::State::DataEnded;
}

}  // namespace

TrackedFile* BatchTracker::Open() {
  return !files_.empty() && StillOpen(files_.back()) ? &files_.back() : nullptr;
}

const TrackedFile* BatchTracker::Current() const {
  return !files_.empty() && StillOpen(files_.back()) ? &files_.back() : nullptr;
}

void BatchTracker::FromSender(const std::vector<ZmodemEvent>& events, Clock::time_point now) {
  using State = TrackedFile::State;
  for (const ZmodemEvent& event : events) {
    TrackedFile* file = Open();
    switch (event.kind) {
      case ZmodemEvent::Kind::FileOffer:
        // A sender repeats an offer nobody answered; that is still one file.
        if (file && file->state == State::Offered && file->name == event.name) break;
        if (file) file->state = State::Failed;
        files_.push_back({.name = event.name, .size = event.size});
        break;
      case ZmodemEvent::Kind::Data:
        if (file && file->state == State::Sending) file->position += event.bytes;
        break;
      case ZmodemEvent::Kind::Cancel:
        if (file) file->state = State::Failed;
        break;
      case ZmodemEvent::Kind::Header:
        if (!file) break;
        if (event.type == kZdata) {
          if (file->state == State::Offered) {
            file->dataStart = now;
            file->startAt = event.position;
          }
          if (file->state != State::DataEnded || event.position < file->position) {
            file->state = State::Sending;
          }
          file->position = event.position;
        } else if (event.type == kZeof && file->state == State::Sending) {
          // A repeated end of data (no answer yet) keeps the first one's time;
          // one after the data was sent again has its own.
          file->state = State::DataEnded;
          file->position = event.position;
          file->dataEnd = now;
          file->endSettled = false;
          file->endSent = true;
          file->endPosition = event.position;
        } else if (event.type == kZfin) {
          finSent_ = true;
        }
        break;
    }
  }
}

void BatchTracker::FromReceiver(const std::vector<ZmodemEvent>& events, Clock::time_point now) {
  using State = TrackedFile::State;
  for (const ZmodemEvent& event : events) {
    TrackedFile* file = Open();
    if (!file) continue;
    if (event.kind == ZmodemEvent::Kind::Cancel) {
      file->state = State::Failed;
      continue;
    }
    if (event.kind != ZmodemEvent::Kind::Header) continue;
    switch (event.type) {
      case kZrinit:
        // The receiver is ready for the next file: this one arrived whole.
        if (file->endSent) Confirmed(*file, now);
        break;
      case kZfin:
        // The receiver ends the session with the sender, after the data.
        if (file->endSent && finSent_) Confirmed(*file, now);
        break;
      case kZrpos:
        // Data lost on the way: the sender goes back and the end comes later.
        if (file->state == State::DataEnded) file->state = State::Sending;
        break;
      case kZskip:
        // A skip answers an offer; once the data has gone it is a late
        // answer to a repeated one, and the confirmation may still come.
        if (!file->endSent) file->state = State::Skipped;
        break;
      case kZferr:
      case kZabort:
      case kZcan:
        file->state = State::Failed;
        break;
      default:
        break;
    }
  }
}

void BatchTracker::Confirmed(TrackedFile& file, Clock::time_point now) {
  // The answer cannot come before the data reached the receiver, so an end
  // still waiting in the line's queue is settled now at the latest.
  if (!file.endSettled) file.dataEnd = now;
  file.endSettled = true;
  file.position = file.endPosition;
  file.state = TrackedFile::State::Whole;
}

void BatchTracker::LineDrained(Clock::time_point now) {
  for (TrackedFile& file : files_) {
    if (file.state == TrackedFile::State::DataEnded && !file.endSettled) {
      file.endSettled = true;
      // The data was handed over at dataEnd; it left the queue by now.
      if (now > file.dataEnd) file.dataEnd = now;
    }
  }
}

bool BatchTracker::AwaitsDrain() const {
  for (const TrackedFile& file : files_) {
    if (file.state == TrackedFile::State::DataEnded && !file.endSettled) return true;
  }
  return false;
}

}  // namespace taviron::bimodem
