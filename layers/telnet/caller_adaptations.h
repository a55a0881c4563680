// What the relay does to a call's bytes between the telnet layer and the
// door, so that every caller's terminal sees the door's screens as an
// ANSI-BBS terminal shows them and none of its keys is lost: keys paced
// one at a time, DEL as BS, ESC "[2J" followed by ESC "[H" for terminals
// of the VT100/xterm family, code page 437 as UTF-8 for UTF-8 terminals.
// While a ZMODEM transfer runs (spotted in either direction) the bytes pass
// as they are. No descriptors: the relay gives it bytes and the time, and
// waits in its own poll() until NextDeadline.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "layers/telnet/cursor_report.h"
#include "layers/telnet/key_pacer.h"
#include "layers/telnet/terminal_bytes.h"
#include "layers/telnet/transfer_spotter.h"

namespace taviron::telnet {

// The character set: as the option names it, or found out.
enum class CharsetChoice { Auto, Cp437, Utf8 };

// How long the door's first bytes wait for the terminal's type, and then
// for the cursor-position answer of a terminal asked for it.
inline constexpr std::chrono::milliseconds kTerminalTypeWait{1500};
inline constexpr std::chrono::milliseconds kCursorAnswerWait{1500};

// "utf-8", "cp437" or "auto", as the programs' --charset takes it.
std::optional<CharsetChoice> CharsetNamed(std::string_view name);

class CallerAdaptations {
 public:
  explicit CallerAdaptations(CharsetChoice charset) : choice_(charset) {}

  // The call begins: the terminal's type is awaited from `now`.
  void Begin(Instant now);
  // The terminal named itself (`name`, may be empty: refused or no telnet).
  // A terminal of the VT100/xterm family, with the character set left to
  // Auto and not named by its type, is asked where its cursor is.
  void TerminalTypeKnown(std::string_view name, Instant now, std::string& toCaller);
  // True while the door's bytes are held back: the terminal is not yet
  // known. The relay does not read the door meanwhile.
  bool Settling() const { return stage_ != Stage::Ready; }

  // Data from the caller (telnet taken out): keys towards `toDoor` (paced)
  // or a transfer's bytes (as they are).
  void FromCaller(std::string_view data, Instant now, std::string& toDoor, std::string& toCaller);
  // The door's bytes towards the caller (telnet's doubling still to come).
  void FromDoor(std::string_view bytes, Instant now, std::string& toCaller);
  // Whatever is due at `now`: a held key, a wait that ran out.
  void Tick(Instant now, std::string& toDoor, std::string& toCaller);
  // When Tick is next worth calling; nothing while nothing waits for time.
  std::optional<Instant> NextDeadline() const;

  const TerminalProfile& Profile() const { return profile_; }
  bool TransferRunning() const { return spotter_.Running(); }

 private:
  enum class Stage { Unbegun, AwaitingType, AwaitingCursor, Ready };

  void BecomeReady(std::string& toCaller);
  // Keys converted for the door and held by the pacer.
  void Keys(std::string_view keys);

  CharsetChoice choice_;
  Stage stage_ = Stage::Unbegun;
  Instant stageEnds_{};
  TerminalProfile profile_;
  CursorReportReader cursor_;
  std::string early_;  // keys that came before the terminal was known
  KeyBytes keys_;
  ScreenBytes screen_;
  KeyPacer pacer_;
  TransferSpotter spotter_;
  std::string converted_;  // scratch
};

}  // namespace taviron::telnet
