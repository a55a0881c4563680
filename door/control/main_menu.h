// The main menu: the hub of the session, drawn on both sides, dispatching
// the caller's choices to the operations of the other subsystems.
#pragma once

#include <functional>

#include "door/session/session.h"

namespace taviron::startup {

// The operations behind items 1 to 6. They are handed in so that start-up
// does not depend on the subsystems that depend on it; an empty one is an
// item not built in, whose key is ignored.
struct MenuItems {
  std::function<void(Session&)> selectDownloads;         // item 1
  std::function<void(Session&)> checkDownloadAdmission;  // item 2
  std::function<void(Session&)> yellToSysop;             // item 3
  std::function<void(Session&)> showHelp;                // item 4
  std::function<void(Session&)> showStatistics;          // item 5
  std::function<void(Session&)> locateFile;              // item 6
};

void DrawMainMenu(Session& session);
// Never returns: the session ends through EndSession.
[[noreturn]] void MainMenu(Session& session, const MenuItems& items);

}  // namespace taviron::startup
