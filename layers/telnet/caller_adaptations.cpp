// The relay's adaptations in order: the terminal is found out first (its
// type, then perhaps its character set), with the door's bytes held back;
// after that each piece of either direction is split where a transfer
// starts or ends, and only the pieces outside a transfer are changed.
#include "layers/telnet/caller_adaptations.h"

#include <algorithm>

namespace taviron::telnet {

std::optional<CharsetChoice> CharsetNamed(std::string_view name) {
  if (name == "auto") return CharsetChoice::Auto;
  if (name == "cp437") return CharsetChoice::Cp437;
  if (name == "utf-8") return CharsetChoice::Utf8;
  return std::nullopt;
}

void CallerAdaptations::Begin(Instant now) {
  if (stage_ != Stage::Unbegun) return;
  stage_ = Stage::AwaitingType;
  stageEnds_ = now + kTerminalTypeWait;
}

void CallerAdaptations::TerminalTypeKnown(std::string_view name, Instant now,
                                          std::string& toCaller) {
  if (stage_ == Stage::Unbegun) Begin(now);
  if (stage_ != Stage::AwaitingType) return;
  profile_ = ProfileForTerminalType(name);
  if (choice_ == CharsetChoice::Cp437) {
    profile_.charset = Charset::Cp437;
  } else if (choice_ == CharsetChoice::Utf8) {
    profile_.charset = Charset::Utf8;
  } else if (profile_.homeAfterClear && profile_.charset != Charset::Utf8) {
    // A VT100/xterm-family terminal may be UTF-8 or not; its type does not
    // say. Where its cursor lands after one 3-byte character does.
    toCaller += kCursorProbe;
    stage_ = Stage::AwaitingCursor;
    stageEnds_ = now + kCursorAnswerWait;
    return;
  }
  BecomeReady(toCaller);
}

void CallerAdaptations::BecomeReady(std::string& toCaller) {
  if (stage_ == Stage::AwaitingCursor) {
    if (cursor_.Column()) {
      profile_.charset = *cursor_.Column() == 2 ? Charset::Utf8 : Charset::Cp437;
    } else {
      cursor_.GiveUp(early_);
    }
    toCaller += kCursorProbeWipe;
  }
  stage_ = Stage::Ready;
  keys_.SetCharset(profile_.charset);
  screen_.SetProfile(profile_);
  const std::string early = std::move(early_);
  early_.clear();
  Keys(early);
}

void CallerAdaptations::Keys(std::string_view keys) {
  converted_.clear();
  keys_.Convert(keys, converted_);
  pacer_.Hold(converted_);
}

void CallerAdaptations::FromCaller(std::string_view data, Instant now, std::string& toDoor,
                                   std::string& toCaller) {
  while (!data.empty()) {
    const bool wasRunning = spotter_.Running();
    const std::size_t taken = spotter_.Advance(data, now, true);
    const std::string_view piece = data.substr(0, taken);
    data.remove_prefix(taken);
    if (wasRunning) {
      toDoor += piece;
      if (!spotter_.Running()) keys_.Reset();
      continue;
    }
    if (stage_ == Stage::Ready) {
      Keys(piece);
    } else {
      std::string keys;
      const bool answered = stage_ == Stage::AwaitingCursor && cursor_.Read(piece, keys);
      if (stage_ != Stage::AwaitingCursor) keys.assign(piece);
      early_.append(keys);
      if (early_.size() > kHeldKeysLimit) early_.erase(0, early_.size() - kHeldKeysLimit);
      if (answered) BecomeReady(toCaller);
    }
    if (spotter_.Running()) {
      // The caller's side starts a transfer: what it typed before goes
      // first, in its order, then the transfer's bytes as they come.
      if (stage_ != Stage::Ready) BecomeReady(toCaller);
      pacer_.ReleaseAll(toDoor);
      keys_.Reset();
    }
  }
  if (stage_ == Stage::Ready && !spotter_.Running()) pacer_.Release(now, toDoor);
}

void CallerAdaptations::FromDoor(std::string_view bytes, Instant now, std::string& toCaller) {
  if (!bytes.empty()) pacer_.DoorWrote(now);
  while (!bytes.empty()) {
    const bool wasRunning = spotter_.Running();
    const std::size_t taken = spotter_.Advance(bytes, now, false);
    const std::string_view piece = bytes.substr(0, taken);
    bytes.remove_prefix(taken);
    if (wasRunning) {
      toCaller += piece;
      if (!spotter_.Running()) keys_.Reset();
      continue;
    }
    screen_.Convert(piece, toCaller);
    if (spotter_.Running()) {
      // The door's side starts a transfer: keys still held were meant for
      // its menus, not for the transfer program, which would take them
      // for garbage; the door would have thrown them away as well.
      pacer_.Drop();
      keys_.Reset();
    }
  }
}

void CallerAdaptations::Tick(Instant now, std::string& toDoor, std::string& toCaller) {
  if (stage_ == Stage::AwaitingType && now >= stageEnds_) TerminalTypeKnown("", now, toCaller);
  if (stage_ == Stage::AwaitingCursor && now >= stageEnds_) BecomeReady(toCaller);
  if (spotter_.Running()) {
    spotter_.Expire(now);
    if (!spotter_.Running()) keys_.Reset();
  }
  if (stage_ == Stage::Ready && !spotter_.Running()) pacer_.Release(now, toDoor);
}

std::optional<Instant> CallerAdaptations::NextDeadline() const {
  if (stage_ == Stage::AwaitingType || stage_ == Stage::AwaitingCursor) return stageEnds_;
  if (spotter_.Running()) return spotter_.SilenceEnds();
  return pacer_.NextRelease();
}

}  // namespace taviron::telnet
