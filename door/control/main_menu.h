// The main menu: the hub of the session, drawn on both sides from a table of
// items, dispatching the caller's choices to the operations of the other
// subsystems.
#pragma once

#include <functional>
#include <span>
#include <string_view>
#include <vector>

#include "door/session/session.h"

namespace taviron::control {

// What the menu does once an item's operation has returned.
enum class AfterItem {
  RedrawMenu,  // the operation had the whole screen: the menu is drawn anew
  KeepMenu,    // the operation wrote over a part of the menu only: it stays
};

// One item of the menu, drawn on its row as "<key> text". The operations are
// handed in with the table, so that start-up does not depend on the
// subsystems that depend on it; an empty one is an item not built in, shown
// but with its key ignored.
struct MenuItem {
  char key = 0;
  int row = 0;
  std::string_view text;
  std::function<void(Session&)> action;
  AfterItem after = AfterItem::RedrawMenu;
};
using MenuItems = std::vector<MenuItem>;

void DrawMainMenu(Session& session, std::span<const MenuItem> items);
// Never returns: the session ends through EndSession.
[[noreturn]] void MainMenu(Session& session, std::span<const MenuItem> items);

}  // namespace taviron::control
