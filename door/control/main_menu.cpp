// The main menu: its drawing from the table of items (with the local-only box
// on a saved page) and the key loop that dispatches the items.
#include "door/control/main_menu.h"

#include <string>
#include <string_view>

#include "door/dual_console/console.h"
#include "door/dual_console/status_line.h"

namespace taviron::control {

namespace {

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

// The item whose key was pressed; none for a key of no item.
const MenuItem* ItemFor(std::span<const MenuItem> items, std::string_view key) {
  for (const MenuItem& item : items) {
    if (key.size() == 1 && key[0] == item.key) return &item;
  }
  return nullptr;
}

}  // namespace

void DrawMainMenu(Session& session, std::span<const MenuItem> items) {
  session.screenTag = ScreenTag::MainMenu;
  dual_console::SetColour(session, dual_console::kMenuHeading);
  dual_console::ClearBoth(session);
  dual_console::Send(session, "\x1b[0m");

  dual_console::SetColour(session, dual_console::kMenuTitleBar);
  dual_console::PrintAt(session, 1, 1, TitleBar(), dual_console::kSameLine);
  dual_console::SetColour(session, dual_console::kMenuHeading);
  dual_console::PrintAt(session, 3, 29, "SELECT THINGS TO DO:", dual_console::kSameLine);

  dual_console::SetColour(session, dual_console::kMenuBrackets);
  for (const MenuItem& item : items) {
    dual_console::PrintAt(session, item.row, 10, "< >", dual_console::kSameLine);
  }
  dual_console::SetColour(session, dual_console::kMenuDigits);
  for (const MenuItem& item : items) {
    dual_console::PrintAt(session, item.row, 11, {&item.key, 1}, dual_console::kSameLine);
  }
  dual_console::SetColour(session, dual_console::kMenuText);
  for (const MenuItem& item : items) {
    dual_console::PrintAt(session, item.row, 14, item.text, dual_console::kSameLine);
  }

  // ShowStatusLine steps on before it draws: from the layout before the
  // hot-key line, so that every drawing of the menu shows that line.
  session.statusLayout = PreviousLayout(StatusLayout::HotKeys);
  dual_console::ShowStatusLine(session);
  dual_console::DrainOutput(session);
  ShowLocalBox(session);
}

void MainMenu(Session& session, std::span<const MenuItem> items) {
  for (;;) {
    DrawMainMenu(session, items);
    bool redraw = false;
    while (!redraw) {
      session.screenTag = ScreenTag::MainMenu;
      const MenuItem* item = ItemFor(items, dual_console::WaitForChoice(session));
      if (item == nullptr || !item->action) continue;
      item->action(session);
      redraw = item->after == AfterItem::RedrawMenu;
    }
  }
}

}  // namespace taviron::control
