// The pacing of held keys by the door's answers.
#include "layers/telnet/key_pacer.h"

#include <algorithm>

namespace taviron::telnet {

void KeyPacer::Hold(std::string_view keys) {
  // A chunk that fills the limit by itself replaces everything held, and only its tail stays: of
  // 200 keys the last 128 are kept, from offset 72.
  if (keys.size() >= kHeldKeysLimit) {
    held_.assign(keys.substr(keys.size() - kHeldKeysLimit));
    return;
  }
  held_.append(keys);
  if (held_.size() > kHeldKeysLimit) held_.erase(0, held_.size() - kHeldKeysLimit);
}

void KeyPacer::DoorWrote(Instant now) {
  // Output before a key has been passed on answers nothing and is ignored. Each later write moves
  // the time forward, so the quiet is counted from the last one.
  if (passedAt_) answerAt_ = now;
}

Instant KeyPacer::DueAt() const {
  if (!passedAt_) return Instant{};
  if (answerAt_) return *answerAt_ + kAnswerQuiet;
  return *passedAt_ + kNoAnswerWait;
}

void KeyPacer::Release(Instant now, std::string& toDoor) {
  if (held_.empty()) return;
  if (now < DueAt()) return;
  toDoor.push_back(held_.front());
  held_.erase(0, 1);
  passedAt_ = now;
  // Output that answered the previous key must not count for this one.
  answerAt_.reset();
}

void KeyPacer::ReleaseAll(std::string& toDoor) {
  toDoor += held_;
  held_.clear();
  passedAt_.reset();
  answerAt_.reset();
}

void KeyPacer::Drop() {
  held_.clear();
  passedAt_.reset();
  answerAt_.reset();
}

std::optional<Instant> KeyPacer::NextRelease() const {
  if (held_.empty()) return std::nullopt;
  return DueAt();
}

}  // namespace taviron::telnet
