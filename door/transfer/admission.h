// Main-menu item 2: check the DownloadList against the limits, then confirm
// and run the transfer.
#pragma once

#include "door/session/session.h"
#include "door/transfer/transfer_rules.h"

namespace taviron::transfer {

// The listing of the selected files runs under the standing mode. With files
// selected, the check makes FlagAndContinue the standing mode where it reads
// LIMITS.BBS: from there on a failure only raises the flag, in the rest of
// the check, in the transfer and the writing of the caller's counters, and in
// the main menu's next steps, until the next loading of the areas (see
// areas/area_table.h) puts GeneralError back. With nothing selected the
// standing mode is left as it is.
void CheckDownloadAdmission(Session& session);

// The caller's factors from LIMITS.BBS; a file that cannot be read has no
// records, and the sysop's log says so with the path tried.
RatioFactors CallersRatioFactors(Session& session);

}  // namespace taviron::transfer
