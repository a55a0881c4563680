// The machine as the door sees it: one reference per facility.
#pragma once

#include "platform/beeper.h"
#include "platform/clock.h"
#include "platform/command_interpreter.h"
#include "platform/dir_search.h"
#include "platform/files.h"
#include "platform/keyboard.h"
#include "platform/memory.h"
#include "platform/screen_model.h"
#include "platform/serial_line.h"
#include "platform/system_log.h"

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
