// Key input from both sides: one poll, the wait for a key, the sysop's hot
// keys (the one place that knows what they do) and the Enter wait.

#include <cstdint>
#include <optional>

#include "door/dual_console/console.h"
#include "door/dual_console/key_poll.h"
#include "door/dual_console/status_line.h"
#include "layers/platform/keyboard.h"

namespace taviron::dual_console {
namespace {

// Only A to Z: bytes from 128 up and the scan codes of the extended keys that
// fall outside that range stay as they are.
char LowerLetter(char byte) {
  return (byte >= 'A' && byte <= 'Z') ? static_cast<char>(byte - 'A' + 'a') : byte;
}

bool IsExtended(std::string_view key, char scanCode) {
  return key.size() == 2 && key[0] == '\0' && key[1] == scanCode;
}

std::string ReadLocalKey(Session& session) {
  std::string key = session.platform.keyboard.ReadKey();
  for (char& byte : key) byte = LowerLetter(byte);
  return key;
}

std::optional<std::uint8_t> TakeLineByte(Session& session) {
  if (!session.remoteMode || session.platform.line.Waiting() == 0) return std::nullopt;
  auto byte = session.platform.line.Take();
  if (!byte) return std::nullopt;
  return static_cast<std::uint8_t>(LowerLetter(static_cast<char>(*byte)));
}

}  // namespace

PolledKeys PollBothSides(Session& session) {
  PolledKeys keys;
  keys.local = ReadLocalKey(session);
  keys.remote = TakeLineByte(session);
  return keys;
}

std::string PollKey(Session& session) {
  // The caller's byte replaces an ordinary local key, but never the sysop's
  // hot keys: otherwise a line that keeps sending (noise, a flood) would lock
  // the sysop out of hanging up. The caller's byte then waits for the next poll.
  std::string local = ReadLocalKey(session);
  if (IsHotKey(local)) return local;
  if (auto remote = TakeLineByte(session)) return std::string(1, static_cast<char>(*remote));
  return local;
}

std::string WaitForKey(Session& session) {
  for (;;) {
    RefreshTimeLeft(session);
    CheckClock(session);
    std::string key = PollKey(session);
    if (!key.empty()) return key;
    AwaitInput(session);
  }
}

bool IsAltH(std::string_view key) {
  return IsExtended(key, platform::kScanAltH);
}
bool IsF1(std::string_view key) {
  return IsExtended(key, platform::kScanF1);
}
bool IsHotKey(std::string_view key) {
  return IsAltH(key) || IsF1(key);
}

bool TakeHotKey(Session& session, std::string_view key) {
  if (IsAltH(key)) EndSession(session, EndReason::SysopHangUp);
  if (!IsF1(key)) return false;
  ShowStatusLine(session);
  return true;
}

std::string WaitForChoice(Session& session) {
  for (;;) {
    std::string key = WaitForKey(session);
    if (!TakeHotKey(session, key)) return key;
  }
}

EnterAnswer WaitForEnter(Session& session, EnterKeys keys) {
  for (;;) {
    const std::string key = WaitForChoice(session);
    if (key == "\r") return kAnswerEnter;
    if (key == " " && keys == kEnterOrSpace) return kAnswerSpace;
  }
}

}  // namespace taviron::dual_console
