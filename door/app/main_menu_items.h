// The main menu's items, with the operations of the subsystems behind them.
#pragma once

#include "door/control/main_menu.h"

namespace taviron::app {

// The menu in the order it is drawn, one entry per item: adding an item is
// adding its entry here.
control::MenuItems MainMenuItems();

}  // namespace taviron::app
