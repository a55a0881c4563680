// The machine as the door sees it: one reference per facility.
#pragma once

#include "layers/platform/beeper.h"
#include "layers/platform/clock.h"
#include "layers/platform/command_interpreter.h"
#include "layers/platform/dir_search.h"
#include "layers/platform/files.h"
#include "layers/platform/keyboard.h"
#include "layers/platform/memory.h"
#include "layers/platform/screen_model.h"
#include "layers/platform/serial_line.h"
#include "layers/platform/system_log.h"

namespace taviron::platform {

struct Platform {
  FileSystem& files;
  DirSearch& dirs;
  SerialLine& line;
  ScreenModel& screen;
  Keyboard& keyboard;
  Clock& clock;
  CommandInterpreter& shell;
  Memory& memory;
  Beeper& beeper;
  // Where a door without a local console tells the sysop what happened.
  SystemLog& log;
};

}  // namespace taviron::platform
