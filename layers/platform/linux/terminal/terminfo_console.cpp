// The sysop's terminal through its terminfo description: the screen model's
// displayed page painted by ScreenPainter, each frame handed to the terminal
// in one write, and the terminal's key bytes decoded into PC keys
// (terminfo_console.h).
#include "layers/platform/linux/terminal/terminfo_console.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdlib>
#include <cstring>
#include <string>

#include "layers/platform/linux/files/write_all.h"
#include "layers/platform/linux/terminal/terminal_notice.h"

namespace taviron::platform::linux_host {

namespace {

// How long the rest of an escape sequence may take to arrive before a lone
// Esc is taken as the Esc key.
constexpr int kEscapeWaitMs = 40;

TerminfoConsole* liveConsole = nullptr;

void ShutdownAtExit() {
  if (liveConsole != nullptr) liveConsole->Shutdown();
}

}  // namespace

std::unique_ptr<TerminalConsole> TerminfoConsole::Start() {
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  termios saved{};
  if (tcgetattr(STDIN_FILENO, &saved) != 0) return nullptr;
  std::optional<TerminalStrings> strings = LoadTerminalStrings(STDOUT_FILENO);
  if (!strings) return nullptr;
  std::unique_ptr<TerminfoConsole> console(new TerminfoConsole(std::move(*strings), utf8, saved));
  console->TakeModes();
  // Cursor keys in their normal mode and no eight-bit meta mode: Alt then
  // comes as Esc and the key, which the decoder knows as Alt-H.
  // They go with the first frame.
  const TerminalStrings& s = console->painter_.Strings();
  console->setUp_ = s.keypadOff + s.metaOff;
  static const bool registered = std::atexit(ShutdownAtExit) == 0;
  (void)registered;
  liveConsole = console.get();
  return console;
}

TerminfoConsole::TerminfoConsole(TerminalStrings strings, bool utf8, const termios& saved)
    : painter_(std::move(strings), utf8), saved_(saved), decoder_(utf8) {
  LearnKeys();
}

TerminfoConsole::~TerminfoConsole() {
  Shutdown();
  if (liveConsole == this) liveConsole = nullptr;
}

void TerminfoConsole::LearnKeys() {
  for (const auto& [sequence, key] : painter_.Strings().keys) decoder_.AddSequence(sequence, key);
}

// Keys come byte by byte as typed, nothing echoed, no signal keys, no
// flow control, Return as CR: the door decodes them all itself.
void TerminfoConsole::TakeModes() {
  termios raw = saved_;
  raw.c_lflag &= static_cast<tcflag_t>(~(ICANON | ECHO | ISIG | IEXTEN));
  raw.c_iflag &= static_cast<tcflag_t>(~(IXON | ICRNL | INLCR | IGNCR | BRKINT | PARMRK));
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &raw);
}

void TerminfoConsole::GiveModesBack() {
  tcsetattr(STDIN_FILENO, TCSADRAIN, &saved_);
}

void TerminfoConsole::Send(const std::string& bytes) {
  if (!bytes.empty()) WriteAll(STDOUT_FILENO, bytes);
}

void TerminfoConsole::FollowResize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  if (size.ws_row == rows_ && size.ws_col == columns_) return;
  rows_ = size.ws_row;
  columns_ = size.ws_col;
  painter_.Forget();
}

void TerminfoConsole::Present(const ScreenModel& model) {
  if (!active_ || ended_) return;
  FollowResize();
  FrameRequest request;
  request.rows = rows_;
  request.columns = columns_;
  request.noticeRow = TerminalNoticeRow(rows_, columns_, painter_.HasColours(), keyTyped_);
  if (request.noticeRow >= 0)
    request.notice = TerminalNotice(rows_, columns_, painter_.HasColours());
  const int shownRows = std::min(request.noticeRow >= 0 ? request.noticeRow : rows_, kScreenRows);
  const int shownColumns = std::min(columns_, kScreenColumns);
  // A block cursor for a tall shape, the underline otherwise.
  const int height = model.CursorShapeEnd() - model.CursorShapeStart();
  request.cursorMode = !model.CursorVisible() ? 0 : (height >= 3 ? 2 : 1);
  request.cursorRow = std::max(std::min(model.CursorRow(), shownRows) - 1, 0);
  request.cursorColumn = std::max(std::min(model.CursorColumn(), shownColumns) - 1, 0);
  lastCursorRow_ = request.cursorRow;
  lastCursorColumn_ = request.cursorColumn;
  Send(setUp_ + painter_.Frame(model.Displayed(), request));
  setUp_.clear();
}

// Before another program uses the terminal: the attributes reset, the cursor
// shown at the start of the last row, the terminal's modes as they were.
void TerminfoConsole::Suspend() {
  if (!active_ || ended_) return;
  const TerminalStrings& s = painter_.Strings();
  Send(s.resetAttributes + s.normalCursor + s.move(rows_ - 1, 0));
  GiveModesBack();
  active_ = false;
}

void TerminfoConsole::Resume() {
  if (active_ || ended_) return;
  TakeModes();
  active_ = true;
  FollowResize();
  // The other program drew over the screen: all of it is painted again.
  Send(painter_.Repaint());
}

void TerminfoConsole::Shutdown() {
  if (ended_) return;
  ended_ = true;
  if (!active_) return;
  active_ = false;
  // The last screen stays. The cursor goes back where the door's own cursor
  // stood, as the PC leaves it when a program ends, so the shell's prompt
  // follows the last screen instead of writing over the status row.
  const TerminalStrings& s = painter_.Strings();
  Send(s.resetAttributes + s.defaultColours + s.normalCursor +
       s.move(lastCursorRow_, lastCursorColumn_));
  GiveModesBack();
}

// Reads what the terminal has sent, waiting at most `timeoutMs`; false when
// nothing came.
bool TerminfoConsole::ReadInput(int timeoutMs) {
  if (inputClosed_) return false;
  pollfd descriptor{STDIN_FILENO, POLLIN, 0};
  int ready = 0;
  do {
    ready = poll(&descriptor, 1, timeoutMs);
  } while (ready < 0 && errno == EINTR);
  if (ready <= 0) return false;
  char bytes[256];
  ssize_t count = 0;
  do {
    count = read(STDIN_FILENO, bytes, sizeof bytes);
  } while (count < 0 && errno == EINTR);
  if (count <= 0) {
    // The terminal went away: no more keys, and nothing left to poll.
    if (count == 0 || errno != EAGAIN) inputClosed_ = true;
    return false;
  }
  decoder_.Feed(std::string_view(bytes, static_cast<std::size_t>(count)));
  keyTyped_ = true;
  return true;
}

void TerminfoConsole::Pump() {
  if (ended_ || !active_) return;
  ReadInput(0);
  while (decoder_.Pending()) {
    if (!ReadInput(kEscapeWaitMs)) decoder_.Flush();
  }
}

std::string TerminfoConsole::ReadKey() {
  Pump();
  return decoder_.Next();
}

bool TerminfoConsole::KeyWaiting() {
  Pump();
  return decoder_.HasKey();
}

}  // namespace taviron::platform::linux_host
