// Runs one whole session of the door: start-up, the main menu, and the end
// through a final screen, an error screen or the refusal of a caller.
#pragma once

#include <functional>

#include "door/control/main_menu.h"
#include "door/session/session.h"
#include "layers/platform/platform.h"

namespace taviron::control {

// The parts of the door that live in the subsystems built on start-up,
// handed in by the composition root.
struct DoorParts {
  // Sizes the AreaTable and the DownloadList; nothing is sized when empty.
  std::function<void(Session&)> sizeTables;
  // The main menu's items in the order they are drawn.
  MenuItems menu;
};

// Opens the session on the caller's line (startup::OpenSession) and runs the
// main menu; never returns.
[[noreturn]] void StartSession(Session& session, const MenuItems& items);

// Runs a session on `session` and returns once it has ended and its files
// and line are closed. An exception that is not the door's own way of
// ending (a signal from the host, a test's exhausted script) closes the
// line and propagates.
void RunSession(Session& session, const DoorParts& parts);

// Creates the session and runs it.
void RunDoor(platform::Platform& machine, const DoorParts& parts);

}  // namespace taviron::control
