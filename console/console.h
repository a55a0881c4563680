// The dual console: every screen goes to the local screen and, while a caller
// is connected, as ANSI bytes to the line; keys come from either side.
#pragma once

#include <string>
#include <string_view>

#include "console/colours.h"
#include "session/session.h"

namespace taviron::console {

// PrintAt's newLine: only -1 ends the line.
inline constexpr int kNewLine = -1;
inline constexpr int kSameLine = 0;

// WaitForEnter's answers (and its allowSpace argument when 1).
inline constexpr int kAnswerEnter = 0;
inline constexpr int kAnswerSpace = 1;

// Sets the local colours and sends the rendition (RemoteMode only).
void SetColour(Session& session, const Colour& colour);
// Sets the local colours only, for screens that send their renditions inside
// text of their own (see Rendition).
void SetLocalColour(Session& session, const Colour& colour);
// ESC "[" rendition "m".
std::string Rendition(const Colour& colour);
void PrintAt(Session& session, int row, int column, std::string_view text, int newLine);
void DrainOutput(Session& session);
// One poll of both sides; empty when no key. The caller's byte wins over an
// ordinary local key; the sysop's hot keys (Alt-H, F1) win over the caller's byte.
std::string PollKey(Session& session);
// The key loop's wait: passes of RefreshTimeLeft, CheckClock and PollKey,
// with AwaitInput between them, until a key comes.
std::string WaitForKey(Session& session);
// Returns kAnswerEnter, or kAnswerSpace when allowSpace is 1 and Space was pressed.
int WaitForEnter(Session& session, int allowSpace);

struct BoxStyle {
  std::string_view topLeft, topRight, bottomLeft, bottomRight, verticalEdge, horizontalEdge;
};
void DrawBox(Session& session, const BoxStyle& frame, int top, int left, int height, int width,
             int frameForeground, int frameBackground, int fillBackground, int titleForeground,
             int titleBackground, std::string_view title, int shadow, int shadowForeground,
             int shadowBackground);

// Direct output for the screens that write both sides themselves: no
// positioning, no drain, no clock check.
// Sends bytes to the caller (RemoteMode only).
void Send(Session& session, std::string_view bytes);
// Prints at the local cursor, ending the local line when asked.
void PrintLocal(Session& session, std::string_view text, bool endLine);
// Sends the text (with CR LF CR when endLine) and then prints it locally.
void ShowBoth(Session& session, std::string_view text, bool endLine);
// Clears the local screen and, in RemoteMode, sends ESC "[2J".
void ClearBoth(Session& session);

// Hot keys from the local keyboard.
bool IsAltH(std::string_view key);
bool IsF1(std::string_view key);

// Blocks until a key or a line byte waits, or until the clock's minute changes
// (worked out from the seconds of the time of day, so at most a minute).
void AwaitInput(Session& session);

}  // namespace taviron::console
