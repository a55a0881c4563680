// Main-menu item 1: the caller picks files from one area into the DownloadList.
#pragma once

#include "door/session/session.h"

namespace taviron::areas {

void SelectDownloads(Session& session);

}  // namespace taviron::areas
