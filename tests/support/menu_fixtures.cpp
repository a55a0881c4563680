// The door's main menu with the operations of a test.
#include "tests/support/menu_fixtures.h"

#include "door/app/main_menu_items.h"

namespace taviron::fixtures {

control::MenuItems DoorMenu(const std::map<char, std::function<void(Session&)>>& operations) {
  control::MenuItems items = app::MainMenuItems();
  for (control::MenuItem& item : items) {
    if (item.key == '7') continue;
    const auto given = operations.find(item.key);
    item.action = given == operations.end() ? nullptr : given->second;
  }
  return items;
}

}  // namespace taviron::fixtures
