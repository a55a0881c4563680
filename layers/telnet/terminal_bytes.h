// The door's bytes as a caller's terminal needs them, and the terminal's
// keys as the door reads them. The door writes for an ANSI-BBS terminal in
// code page 437; a terminal of the VT100/xterm family leaves the cursor
// where it was on ESC "[2J", and a UTF-8 terminal shows code page 437's
// upper half as garbage. Pure byte work: no descriptors, no clock.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace taviron::telnet {

enum class Charset { Cp437, Utf8 };

struct TerminalProfile {
  bool homeAfterClear = false;  // follow each ESC "[2J" with ESC "[H"
  Charset charset = Charset::Cp437;
};

// The profile for a terminal type as telnet's TTYPE names it (any case):
// ANSI-BBS terminals (SyncTERM, NetRunner, MagiTerm, "ansi", "ansi-bbs",
// "pcansi") take the door's bytes unchanged; every other named terminal is
// taken for the VT100/xterm family; a name ending in "utf-8" or "utf8"
// says the terminal is UTF-8. An empty name (no answer) changes nothing.
TerminalProfile ProfileForTerminalType(std::string_view name);
bool IsAnsiBbsTerminal(std::string_view name);

// The door's output for the terminal, one piece after another (an ESC
// "[2J" may be cut across pieces).
class ScreenBytes {
 public:
  void SetProfile(const TerminalProfile& profile) { profile_ = profile; }
  void Convert(std::string_view fromDoor, std::string& toCaller);

 private:
  TerminalProfile profile_;
  std::size_t clearMatched_ = 0;  // bytes of ESC "[2J" seen last
};

// The terminal's keys for the door: DEL (127) becomes BS (8), an LF or NUL
// right after CR is dropped, and a UTF-8 terminal's characters become
// code page 437 bytes (those it lacks are dropped).
class KeyBytes {
 public:
  void SetCharset(Charset charset) { charset_ = charset; }
  void Convert(std::string_view fromCaller, std::string& toDoor);
  // Forgets a character cut short and the CR before (a transfer starts).
  void Reset();

 private:
  void Key(std::uint8_t byte, std::string& toDoor);

  Charset charset_ = Charset::Cp437;
  bool afterCr_ = false;
  std::string partial_;  // a UTF-8 character's first bytes
};

// The glyph of a code page 437 byte from 128 up as UTF-8; bytes below stand
// for themselves.
std::string_view Cp437AsUtf8(std::uint8_t byte);

}  // namespace taviron::telnet
