// The sysop's status line on local row 25: four layouts cycled with F1, and
// the minutes left rewritten in place after each change of minute.
#include "door/dual_console/status_line.h"

#include <string>
#include <string_view>

#include "door/dual_console/number_format.h"

namespace taviron::dual_console {
namespace {

constexpr int kRow = 25;
constexpr int kLabelColour = 0;  // black
constexpr int kValueColour = 4;  // red
constexpr int kLineBackground = 7;
// The caller's name may fill columns 1 to 35, which leaves column 36 for the divider that
// DrawLayout puts before the city.
constexpr std::size_t kNameWidth = 35;
// Must follow the LineAndTime label: it starts in column 65 and is 7 characters long, so its value
// begins in 65 + 7 = 72.
constexpr int kTimeColumn = 72;

// Writing here moves the shared cursor and changes the current colours without putting either
// back; that is left to the caller.
class RowPainter {
 public:
  explicit RowPainter(platform::ScreenModel& screen) : screen_(screen) {}

  void At(int column, int foreground, int background, std::string_view text) {
    screen_.MoveCursor(kRow, column);
    Then(foreground, background, text);
  }
  // Continues at the cursor, just after the last text.
  void Then(int foreground, int background, std::string_view text) {
    screen_.SetColour(foreground, background);
    screen_.Print(text);
  }
  void Item(int column, std::string_view label, std::string_view value) {
    At(column, kLabelColour, kLineBackground, label);
    Then(kValueColour, kLineBackground, value);
  }

 private:
  platform::ScreenModel& screen_;
};

void ChatMarker(const Session& session, RowPainter& row) {
  if (session.wantsChat) {
    row.At(69, 9, 1, " Wants Chat ");
  } else {
    // Twelve blanks match the marker's length, so columns 69 to 80 are overwritten whichever
    // branch runs.
    row.At(69, kLabelColour, kLineBackground, std::string(12, ' '));
  }
}

void DrawLayout(Session& session) {
  RowPainter row(session.platform.screen);
  // Blanks all of row 25 first, since the layouts fill different columns and would otherwise leave
  // remains of the previous one.
  row.At(1, kLabelColour, kLineBackground, std::string(platform::kScreenColumns, ' '));
  const CallerRecord& caller = session.caller;
  switch (session.statusLayout) {
    case StatusLayout::None:
      break;
    case StatusLayout::HotKeys:
      row.At(1, kLabelColour, kLineBackground,
             " <F1 = Toggle Status Border> <Alt-H = Hang-up User, Return to BBS>");
      ChatMarker(session, row);
      break;
    case StatusLayout::Counters:
      row.Item(1, "UpLoad Kb: ", TrimmedNumber(caller.uploadKB));
      row.Item(20, "DownLoad Kb: ", TrimmedNumber(caller.downloadKB));
      row.Item(41, "UpLoad Tms: ", TrimmedNumber(caller.uploads));
      row.Item(60, "Download Tms: ", TrimmedNumber(caller.downloads));
      break;
    case StatusLayout::LineAndTime:
      row.Item(1, "Node: ", session.config.nodeNumber);
      row.Item(11, "\xB3 B,P,DB,SB: ", session.drop.lineSettings);
      // No space after the colon: PlainNumber brings its own sign position.
      row.Item(37, "\xB3 Sec Level:", PlainNumber(caller.securityLevel));
      row.Item(57, "\xB3 ", session.drop.portName);
      row.Item(65, "\xB3 Time:", PlainNumber(session.clock.MinutesLeft()));
      break;
    case StatusLayout::Caller:
      row.At(1, kValueColour, kLineBackground,
             std::string_view(caller.userName).substr(0, kNameWidth));
      row.Item(36, "\xB3", std::string_view(caller.city).substr(0, kNameWidth));
      ChatMarker(session, row);
      break;
  }
}

// Positioning reaches column 80 at most, but a cursor that rested just past it
// (after a text ending in column 80) must wrap with the next character as
// before; printing the last cell again over itself puts it back there.
void RestoreCursor(platform::ScreenModel& screen, int row, int column) {
  if (column <= platform::kScreenColumns) {
    screen.MoveCursor(row, column);
    return;
  }
  const platform::Cell cell = screen.At(row, platform::kScreenColumns);
  screen.MoveCursor(row, platform::kScreenColumns);
  screen.SetColour(cell.foreground, cell.background);
  const char character = static_cast<char>(cell.character);
  screen.Print(std::string_view(&character, 1));
}

}  // namespace

// Steps to the next layout before drawing, so the stored value names the layout now on screen.
// None is left alone, so F1 cannot bring the line back from it.
void ShowStatusLine(Session& session) {
  if (session.statusLayout == StatusLayout::None) return;
  session.statusLayout = NextLayout(session.statusLayout);
  DrawLayout(session);
}

void RedrawStatusLine(Session& session) {
  // One step back cancels the step forward in ShowStatusLine, so the same layout is drawn again.
  session.statusLayout = PreviousLayout(session.statusLayout);
  ShowStatusLine(session);
}

// The wait loops call this before CheckClock, which sets the flag on a new minute and clears it on
// the next check within that minute. A change found in one pass is therefore drawn at the start of
// the next.
void RefreshTimeLeft(Session& session) {
  if (session.statusLayout != StatusLayout::LineAndTime || !session.clock.minuteChanged) return;
  session.clock.minuteChanged = false;
  auto& screen = session.platform.screen;
  const int row = screen.CursorRow();
  const int column = screen.CursorColumn();
  const int foreground = screen.Foreground();
  const int background = screen.Background();
  // The number's trailing space wipes the digit left over when the count gets shorter: " 10 "
  // fills columns 72 to 75, and " 9 " then blanks column 74.
  RowPainter(screen).At(kTimeColumn, kValueColour, kLineBackground,
                        PlainNumber(session.clock.MinutesLeft()));
  RestoreCursor(screen, row, column);
  // Comes after RestoreCursor, which may switch to the colours of the cell it reprints.
  screen.SetColour(foreground, background);
}

}  // namespace taviron::dual_console
