// Wires the subsystems built on start-up (file areas, transfers, caller
// services) into the session runner, which cannot name them itself.
#include "door/app/door.h"

#include "door/areas/area_table.h"
#include "door/areas/locate_file.h"
#include "door/areas/select_downloads.h"
#include "door/control/door_runner.h"
#include "door/services/help.h"
#include "door/services/statistics.h"
#include "door/services/yell.h"
#include "door/transfer/admission.h"

namespace taviron::app {

void RunTaviron(platform::Platform& machine) {
  startup::DoorParts parts;
  parts.sizeTables = areas::SizeTables;
  parts.menu.selectDownloads = areas::SelectDownloads;
  parts.menu.checkDownloadAdmission = transfer::CheckDownloadAdmission;
  parts.menu.yellToSysop = services::YellToSysop;
  parts.menu.showHelp = services::ShowHelp;
  parts.menu.showStatistics = services::ShowStatistics;
  parts.menu.locateFile = areas::LocateFile;
  startup::RunDoor(machine, parts);
}

}  // namespace taviron::app
