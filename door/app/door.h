// The composition root: the door with every subsystem wired in.
#pragma once

#include "layers/platform/platform.h"

namespace taviron::app {

// Runs one session of TAVIRON on a machine.
void RunTaviron(platform::Platform& machine);

}  // namespace taviron::app
