// Main-menu item 2: check the DownloadList against the limits, then confirm.
#pragma once

#include "door/session/session.h"

namespace taviron::transfer {

void CheckDownloadAdmission(Session& session);

}  // namespace taviron::transfer
