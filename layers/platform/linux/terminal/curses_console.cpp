// The sysop's terminal through ncursesw: draws the displayed page of the
// screen model with the PC's colours and glyphs, touching only cells that
// changed, and decodes the terminal's key bytes into PC keys
// (curses_console.h).
#include "layers/platform/linux/terminal/curses_console.h"

#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "layers/platform/linux/terminal/cp437.h"
#include "layers/platform/linux/terminal/terminal_description.h"
#include "layers/platform/linux/terminal/terminal_notice.h"

#define NCURSES_WIDECHAR 1
#include <ncursesw/curses.h>
#include <ncursesw/term.h>

namespace taviron::platform::linux_host {

namespace {

// How long the rest of an escape sequence may take to arrive before a lone
// Esc is taken as the Esc key.
constexpr int kEscapeWaitMs = 40;

CursesConsole* liveConsole = nullptr;

void ShutdownAtExit() {
  if (liveConsole != nullptr) liveConsole->Shutdown();
}

std::string* capturedOutput = nullptr;

int CaptureByte(int byte) {
  capturedOutput->push_back(static_cast<char>(byte));
  return byte;
}

}  // namespace

std::unique_ptr<TerminalConsole> CursesConsole::Start() {
  std::setlocale(LC_CTYPE, "");
  const bool utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  SCREEN* screen = newterm(nullptr, stdout, stdin);
  if (screen == nullptr) return nullptr;
  set_term(screen);
  std::unique_ptr<CursesConsole> console(new CursesConsole(screen, utf8));
  console->KeepNormalScreen();
  console->SetUpModes();
  console->SetUpColours();
  console->LearnKeys();
  static const bool registered = std::atexit(ShutdownAtExit) == 0;
  (void)registered;
  liveConsole = console.get();
  return console;
}

CursesConsole::~CursesConsole() {
  Shutdown();
  if (liveConsole == this) liveConsole = nullptr;
  delscreen(screen_);
}

// The door's last screen must stay in the terminal after it ends, so curses
// may not switch to the alternate screen. newterm has already queued the
// switch: it is sent, then at once undone, and emptying both strings keeps
// endwin and the return from endwin off the alternate screen.
void CursesConsole::KeepNormalScreen() {
  char* enter = tigetstr("smcup");
  char* leave = tigetstr("rmcup");
  const bool switches = IsCapability(enter);
  std::string undo;
  if (switches && IsCapability(leave)) {
    capturedOutput = &undo;
    tputs(leave, 1, CaptureByte);
    capturedOutput = nullptr;
  }
  if (IsCapability(leave)) leave[0] = '\0';
  if (switches) enter[0] = '\0';
  if (undo.empty()) return;
  wrefresh(stdscr);
  for (std::size_t sent = 0; sent < undo.size();) {
    const ssize_t count = write(STDOUT_FILENO, undo.data() + sent, undo.size() - sent);
    if (count < 0 && errno == EINTR) continue;
    if (count <= 0) break;
    sent += static_cast<std::size_t>(count);
  }
  // What curses drew went to the other screen: the next refresh draws it all.
  clearok(curscr, TRUE);
}

void CursesConsole::SetUpModes() {
  raw();
  noecho();
  nonl();
  keypad(stdscr, FALSE);  // keys are decoded from the raw bytes
  // No eight-bit meta mode (xterm's smm): Alt then comes as ESC and the key,
  // which the decoder knows as Alt-H, instead of the key with its top bit set.
  meta(stdscr, FALSE);
  intrflush(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  idlok(stdscr, TRUE);
}

void CursesConsole::SetUpColours() {
  if (!has_colors() || start_color() != OK || COLOR_PAIRS < 64) return;
  colours_ = true;
  sixteen_ = COLORS >= 16 && COLOR_PAIRS >= 129;
  const int foregrounds = sixteen_ ? 16 : 8;
  pairBase_ = COLOR_PAIRS > foregrounds * 8 ? 1 : 0;
  // With the terminal's default colours known to curses, endwin does not
  // blank the bottom row to reset the colours, so the last screen stays whole.
  if (use_default_colors() == ERR) assume_default_colors(COLOR_WHITE, COLOR_BLACK);
  for (int foreground = 0; foreground < foregrounds; ++foreground) {
    for (int background = 0; background < 8; ++background) {
      const short pair = PairFor(foreground, background, pairBase_);
      if (pair == 0) continue;
      init_pair(pair, CursesColour(foreground, sixteen_), CursesColour(background, sixteen_));
    }
  }
}

void CursesConsole::LearnKeys() {
  for (const TerminalKey& entry : TerminalKeys()) {
    const char* value = tigetstr(entry.capability);
    if (IsCapability(value)) decoder_.AddSequence(value, entry.key);
  }
}

void CursesConsole::FollowResize() {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_row == 0 || size.ws_col == 0) return;
  if (size.ws_row == LINES && size.ws_col == COLS) return;
  resizeterm(size.ws_row, size.ws_col);
  shownValid_ = false;
  clearok(curscr, TRUE);
}

void CursesConsole::DrawCell(int row, int column, const Cell& cell) {
  const int foreground = cell.foreground & 15;
  const int background = cell.background & 7;
  attr_t attributes = A_NORMAL;
  short pair = 0;
  if (colours_) {
    pair = PairFor(sixteen_ ? foreground : foreground & 7, background, pairBase_);
    if (!sixteen_ && (foreground & 8)) attributes |= A_BOLD;
  } else {
    if (foreground & 8) attributes |= A_BOLD;
    if (background != 0) attributes |= A_REVERSE;
  }
  if (cell.foreground & 16) attributes |= A_BLINK;
  const wchar_t glyph[2] = {
      utf8_ ? static_cast<wchar_t>(Cp437ToUnicode(cell.character))
            : static_cast<wchar_t>(static_cast<unsigned char>(Cp437ToAscii(cell.character))),
      L'\0'};
  cchar_t drawn;
  setcchar(&drawn, glyph, attributes, pair, nullptr);
  // Writing without moving the cursor also fills the bottom right cell safely.
  mvwadd_wchnstr(stdscr, row, column, &drawn, 1);
}

void CursesConsole::ApplyCursorMode(int mode) {
  if (mode == cursorMode_) return;
  if (curs_set(mode) == ERR && mode == 2) curs_set(1);
  cursorMode_ = mode;
}

void CursesConsole::DrawNotice(int row, const std::string& notice) {
  std::string line = notice;
  line.resize(static_cast<std::size_t>(std::max(COLS, 0)), ' ');
  wattr_set(stdscr, A_REVERSE, 0, nullptr);
  mvwaddnstr(stdscr, row, 0, line.c_str(), COLS - (row == LINES - 1 ? 1 : 0));
  wattr_set(stdscr, A_NORMAL, 0, nullptr);
}

void CursesConsole::Present(const ScreenModel& model) {
  if (!active_ || ended_) return;
  FollowResize();
  const int noticeRow = TerminalNoticeRow(LINES, COLS, colours_, keyTyped_);
  if (noticeRow != noticeRow_) {
    // The row the notice took or leaves is drawn again from the model.
    shownValid_ = false;
    noticeRow_ = noticeRow;
  }
  const Page& page = model.Displayed();
  const int shownRows = std::min(noticeRow >= 0 ? noticeRow : LINES, kScreenRows);
  const int shownColumns = std::min(COLS, kScreenColumns);
  for (int row = 0; row < shownRows; ++row) {
    for (int column = 0; column < shownColumns; ++column) {
      const std::size_t index = static_cast<std::size_t>(row * kScreenColumns + column);
      if (shownValid_ && page[index] == shown_[index]) continue;
      DrawCell(row, column, page[index]);
      shown_[index] = page[index];
    }
  }
  shownValid_ = true;
  if (noticeRow >= 0) DrawNotice(noticeRow, TerminalNotice(LINES, COLS, colours_));

  // A block cursor for a tall shape, the underline otherwise.
  const int height = model.CursorShapeEnd() - model.CursorShapeStart();
  wantedCursorMode_ = !model.CursorVisible() ? 0 : (height >= 3 ? 2 : 1);
  const int cursorRow = std::min(model.CursorRow(), shownRows) - 1;
  const int cursorColumn = std::min(model.CursorColumn(), shownColumns) - 1;
  wmove(stdscr, std::max(cursorRow, 0), std::max(cursorColumn, 0));
  lastCursorRow_ = std::max(cursorRow, 0) + 1;
  lastCursorColumn_ = std::max(cursorColumn, 0) + 1;
  ApplyCursorMode(wantedCursorMode_);
  wrefresh(stdscr);
}

void CursesConsole::Suspend() {
  if (!active_ || ended_) return;
  def_prog_mode();
  endwin();
  cursorMode_ = -1;  // endwin shows the cursor again
  active_ = false;
}

void CursesConsole::Resume() {
  if (active_ || ended_) return;
  reset_prog_mode();
  active_ = true;
  FollowResize();
  // The other program drew over the screen: send all of it again.
  clearok(curscr, TRUE);
  ApplyCursorMode(wantedCursorMode_);
  wrefresh(stdscr);
}

void CursesConsole::Shutdown() {
  if (ended_) return;
  ended_ = true;
  if (!active_) return;
  active_ = false;
  endwin();
  // endwin leaves the cursor on the terminal's last row. Put it back where the
  // door's own cursor stood, as the PC does when a program ends, so the shell's
  // prompt follows the last screen instead of scrolling its top row away or
  // writing over the status row.
  char position[32];
  const int length =
      std::snprintf(position, sizeof position, "\x1b[%d;%dH", lastCursorRow_, lastCursorColumn_);
  [[maybe_unused]] const auto written = write(STDOUT_FILENO, position, length);
}

// Reads what the terminal has sent, waiting at most `timeoutMs`; false when
// nothing came.
bool CursesConsole::ReadInput(int timeoutMs) {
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

void CursesConsole::Pump() {
  if (ended_ || !active_) return;
  ReadInput(0);
  while (decoder_.Pending()) {
    if (!ReadInput(kEscapeWaitMs)) decoder_.Flush();
  }
}

std::string CursesConsole::ReadKey() {
  Pump();
  return decoder_.Next();
}

bool CursesConsole::KeyWaiting() {
  Pump();
  return decoder_.HasKey();
}

}  // namespace taviron::platform::linux_host
