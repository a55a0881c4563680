// Main-menu item 2: check the DownloadList against the limits, then confirm.
#pragma once

#include "door/session/session.h"
#include "door/transfer/transfer_rules.h"

namespace taviron::transfer {

void CheckDownloadAdmission(Session& session);

// The caller's factors from LIMITS.BBS; a file that cannot be read has no
// records, and the sysop's log says so with the path tried.
RatioFactors CallersRatioFactors(Session& session);

}  // namespace taviron::transfer
