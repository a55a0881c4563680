// The door's own main menu for the tests of the menu and of whole sessions:
// its items as drawn, with only the operations a test puts in place.
#pragma once

#include <functional>
#include <map>

#include "door/control/main_menu.h"

namespace taviron::fixtures {

// The door's items with no operation built in but item 7's (back to the BBS)
// and the ones given here by key; the keys of the others are ignored.
control::MenuItems DoorMenu(const std::map<char, std::function<void(Session&)>>& operations = {});

}  // namespace taviron::fixtures
