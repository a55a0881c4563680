// Wires the subsystems built on start-up (file areas, transfers, caller
// services) into the session runner, which cannot name them itself.
#include "app/door.h"

#include "areas/area_table.h"
#include "areas/locate_file.h"
#include "areas/select_downloads.h"
#include "services/help.h"
#include "services/statistics.h"
#include "services/yell.h"
#include "startup/door_runner.h"
#include "transfer/admission.h"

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
