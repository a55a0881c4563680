// The dual console: every screen goes to the local screen and, while a caller
// is connected, as ANSI bytes to the line; keys come from either side.
#pragma once

#include <string>
#include <string_view>

#include "door/dual_console/colours.h"
#include "door/session/session.h"

namespace taviron::dual_console {

// Whether PrintAt ends the line after its text: only NewLine does.
enum class LineEnding { SameLine = 0, NewLine = -1 };
inline constexpr LineEnding kSameLine = LineEnding::SameLine;
inline constexpr LineEnding kNewLine = LineEnding::NewLine;

// The keys WaitForEnter takes, and the one that ended the wait.
enum class EnterKeys { EnterOnly = 0, EnterOrSpace = 1 };
inline constexpr EnterKeys kEnterOnly = EnterKeys::EnterOnly;
inline constexpr EnterKeys kEnterOrSpace = EnterKeys::EnterOrSpace;
enum class EnterAnswer { Enter, Space };
inline constexpr EnterAnswer kAnswerEnter = EnterAnswer::Enter;
inline constexpr EnterAnswer kAnswerSpace = EnterAnswer::Space;

// Sets the local colours and sends the rendition (RemoteMode only).
void SetColour(Session& session, const Colour& colour);
// Sets the local colours only, for screens that send their renditions inside
// text of their own (see Rendition).
void SetLocalColour(Session& session, const Colour& colour);
// ESC "[" rendition "m".
std::string Rendition(const Colour& colour);
// Moves both cursors when row > 0 (otherwise the text follows the cursor),
// shows the text on both sides, drains the line and checks the clock.
void PrintAt(Session& session, int row, int column, std::string_view text, LineEnding ending);
void DrainOutput(Session& session);
// One poll of both sides; empty when no key. The caller's byte wins over an
// ordinary local key; the sysop's hot keys (Alt-H, F1) win over the caller's byte.
std::string PollKey(Session& session);
// The key loop's wait: passes of RefreshTimeLeft, CheckClock and PollKey,
// with AwaitInput between them, until a key comes.
std::string WaitForKey(Session& session);
// WaitForKey with the sysop's hot keys acted on as they come (see
// TakeHotKey): the first key that is not one of them.
std::string WaitForChoice(Session& session);
// Waits for Enter, or for Space as well under kEnterOrSpace; the sysop's hot
// keys work meanwhile.
EnterAnswer WaitForEnter(Session& session, EnterKeys keys);

struct BoxStyle {
  std::string_view topLeft, topRight, bottomLeft, bottomRight, verticalEdge, horizontalEdge;
};
// A box on the local screen: its place and size, the colours of each part, a
// title centred on the top edge (none when empty) and a shadow two columns
// wide to the right and one row below.
struct Box {
  int top = 1, left = 1, height = 0, width = 0;
  int frameForeground = 0, frameBackground = 0;
  int fillBackground = 0;
  std::string_view title;
  int titleForeground = 0, titleBackground = 0;
  bool shadow = false;
  int shadowForeground = 0, shadowBackground = 0;
};
void DrawBox(Session& session, const BoxStyle& frame, const Box& box);

// The caller's line end: CR LF, then CR again.
inline constexpr std::string_view kLineEnd = "\r\n\r";
// Moves the caller's cursor to a row and column (from 1).
std::string CursorPosition(int row, int column);
// Clears the caller's screen.
inline constexpr std::string_view kClearScreen = "\x1B[2J";
// The prompts of the waits for Enter, and for Enter or Space.
inline constexpr std::string_view kPressEnter = "Press <ENTER> to continue.";
inline constexpr std::string_view kPressEnterOrSpace =
    "Press <ENTER> to continue, <SPACE> to stop.";

// Direct output for the screens that write both sides themselves: no
// positioning, no drain, no clock check.
// Sends bytes to the caller (RemoteMode only).
void Send(Session& session, std::string_view bytes);
// Prints at the local cursor, ending the local line when asked.
void PrintLocal(Session& session, std::string_view text, bool endLine);
// Sends the text (with kLineEnd when endLine) and then prints it locally.
void ShowBoth(Session& session, std::string_view text, bool endLine);
// Clears the local screen and, in RemoteMode, sends kClearScreen.
void ClearBoth(Session& session);

// The sysop's hot keys, from the local keyboard only: Alt-H hangs up, F1
// steps the status row on to its next layout.
bool IsAltH(std::string_view key);
bool IsF1(std::string_view key);
bool IsHotKey(std::string_view key);
// Acts on a hot key: Alt-H ends the session, F1 shows the next status row.
// False, with nothing done, for any other key.
bool TakeHotKey(Session& session, std::string_view key);

// Blocks until a key or a line byte waits, or until the clock's minute changes
// (worked out from the seconds of the time of day, so at most a minute).
void AwaitInput(Session& session);

}  // namespace taviron::dual_console
