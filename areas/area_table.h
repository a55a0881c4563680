// The file areas of FLSEARCH.BBS and the caller's access to them.
#pragma once

#include "session/session.h"

namespace taviron::areas {

// Sizes the AreaTable, the DownloadList and the selectable marks once, from
// the memory available: one row per 384 bytes, within 1 to 32767.
void SizeTables(Session& session);
void LoadAreaTable(Session& session);
bool AreaAccessible(const Session& session, int areaNumber);

}  // namespace taviron::areas
