// The main menu: its drawing (with the local-only box on a saved page) and
// the key loop that dispatches the seven items and the sysop's hot keys.
#include "door/control/main_menu.h"

#include <array>
#include <string>
#include <string_view>

#include "door/dual_console/console.h"
#include "door/dual_console/status_line.h"

namespace taviron::startup {

namespace {

struct MenuLine {
  int row;
  std::string_view digit;
  std::string_view text;
};

constexpr std::array<MenuLine, 7> kMenuLines = {{
    {6, "1", "Select files from available file areas (DL)"},
    {8, "2", "Start BiModem transfers             (UL/DL)"},
    {10, "3", "Yell to SysOp"},
    {12, "4", "Help"},
    {14, "5", "Statistics"},
    {16, "6", "Locate a File"},
    {18, "7", "Return to BBS"},
}};

// The title centred in a bar that fills the first row exactly.
std::string TitleBar() {
  constexpr std::string_view kTitle = "Taviron Menu Program";
  const std::size_t left = (platform::kScreenColumns - kTitle.size()) / 2;
  std::string bar(left, ' ');
  bar += kTitle;
  bar.resize(platform::kScreenColumns, ' ');
  return bar;
}

// The code page 437 single-line frame.
const dual_console::BoxStyle kSingleFrame = {"\xDA", "\xBF", "\xC0", "\xD9", "\xB3", "\xC4"};

// The box over the menu is local only: it goes onto the screen after the
// finished menu was saved to page 1 and vanishes when that copy comes back.
void ShowLocalBox(Session& session) {
  auto& screen = session.platform.screen;
  screen.CopyPage(0, 1);
  dual_console::DrawBox(session, kSingleFrame,
                        {.top = 5,
                         .left = 17,
                         .height = 3,
                         .width = 47,
                         .frameForeground = 11,
                         .frameBackground = 1,
                         .fillBackground = 3,
                         .titleForeground = 11,
                         .titleBackground = 1,
                         .shadow = true,
                         .shadowForeground = 8,
                         .shadowBackground = 0});
  // The notice's colours: black on cyan.
  screen.SetColour(0, 3);
  if (!session.remoteMode) {
    // The local-mode notice: a local key ends the pause and stays queued
    // for the menu.
    screen.MoveCursor(6, 19);
    dual_console::PrintLocal(session, "Working in local mode, no baud identified!", true);
    session.platform.clock.Sleep(2);
  }
  screen.CopyPage(1, 0);
}

const std::function<void(Session&)>* RedrawingItem(const MenuItems& items, std::string_view key) {
  if (key == "1") return &items.selectDownloads;
  if (key == "2") return &items.checkDownloadAdmission;
  if (key == "4") return &items.showHelp;
  if (key == "5") return &items.showStatistics;
  if (key == "6") return &items.locateFile;
  return nullptr;
}

}  // namespace

void DrawMainMenu(Session& session) {
  session.screenTag = ScreenTag::MainMenu;
  dual_console::SetColour(session, dual_console::kMenuHeading);
  dual_console::ClearBoth(session);
  dual_console::Send(session, "\x1b[0m");

  dual_console::SetColour(session, dual_console::kMenuTitleBar);
  dual_console::PrintAt(session, 1, 1, TitleBar(), dual_console::kSameLine);
  dual_console::SetColour(session, dual_console::kMenuHeading);
  dual_console::PrintAt(session, 3, 29, "SELECT THINGS TO DO:", dual_console::kSameLine);

  dual_console::SetColour(session, dual_console::kMenuBrackets);
  for (const auto& line : kMenuLines) {
    dual_console::PrintAt(session, line.row, 10, "< >", dual_console::kSameLine);
  }
  dual_console::SetColour(session, dual_console::kMenuDigits);
  for (const auto& line : kMenuLines) {
    dual_console::PrintAt(session, line.row, 11, line.digit, dual_console::kSameLine);
  }
  dual_console::SetColour(session, dual_console::kMenuText);
  for (const auto& line : kMenuLines) {
    dual_console::PrintAt(session, line.row, 14, line.text, dual_console::kSameLine);
  }

  // ShowStatusLine steps on before it draws: from the layout before the
  // hot-key line, so that every drawing of the menu shows that line.
  session.statusLayout = PreviousLayout(StatusLayout::HotKeys);
  dual_console::ShowStatusLine(session);
  dual_console::DrainOutput(session);
  ShowLocalBox(session);
}

void MainMenu(Session& session, const MenuItems& items) {
  for (;;) {
    DrawMainMenu(session);
    bool redraw = false;
    while (!redraw) {
      session.screenTag = ScreenTag::MainMenu;
      const std::string key = dual_console::WaitForKey(session);
      if (dual_console::IsAltH(key)) EndSession(session, EndReason::SysopHangUp);
      if (dual_console::IsF1(key)) {
        dual_console::ShowStatusLine(session);
      } else if (const auto* item = RedrawingItem(items, key)) {
        if (*item) {
          (*item)(session);
          redraw = true;
        }
      } else if (key == "3") {
        if (items.yellToSysop) {
          session.wantsChat = true;
          dual_console::RedrawStatusLine(session);
          items.yellToSysop(session);
          dual_console::RedrawStatusLine(session);
        }
      } else if (key == "7") {
        EndSession(session, EndReason::NormalEnd);
      }
    }
  }
}

}  // namespace taviron::startup
