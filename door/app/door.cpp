// Wires the subsystems built on start-up (file areas, transfers, caller
// services) into the session runner, which cannot name them itself.
#include "door/app/door.h"

#include "door/app/main_menu_items.h"
#include "door/areas/area_table.h"
#include "door/control/door_runner.h"

namespace taviron::app {

void RunTaviron(platform::Platform& machine) {
  control::DoorParts parts;
  parts.sizeTables = areas::SizeTables;
  parts.menu = MainMenuItems();
  control::RunDoor(machine, parts);
}

}  // namespace taviron::app
