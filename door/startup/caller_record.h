// The caller's record in EXITINFO.BBS: read at start-up, counters written back.
#pragma once

#include "door/session/session.h"

namespace taviron::startup {

void ReadCallerRecord(Session& session);
// Writes Uploads, Downloads, UploadKB and DownloadKB at offsets 377 to 384.
void WriteCallerCounters(Session& session);

}  // namespace taviron::startup
