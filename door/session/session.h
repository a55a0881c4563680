// Everything one session of the door holds, with the machine it runs on.
#pragma once

#include <string>
#include <vector>

#include "door/session/failure.h"
#include "door/session/records.h"
#include "door/session/screen_state.h"
#include "layers/platform/platform.h"

namespace taviron {

struct Session {
  explicit Session(platform::Platform& machine) : platform(machine) {}

  platform::Platform& platform;

  DoorConfig config;
  CallerRecord caller;
  DropFileInfo drop;
  SessionClock clock;
  AreaTable areas;
  DownloadList downloads;
  // Index n - 1 for area n; an area past the end has never been listed.
  std::vector<bool> selectableMarks;

  bool remoteMode = false;
  StatusLayout statusLayout = StatusLayout::None;
  bool wantsChat = false;
  ScreenTag screenTag = ScreenTag::None;
  FailureMode failureMode = FailureMode::GeneralError;
  bool readErrorFlag = false;
  // What the last failure handed on by FailWith tried and why, for the log.
  std::string failureTried;
  bool logoffAfterDownload = false;
};

}  // namespace taviron
