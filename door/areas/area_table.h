// The file areas of FLSEARCH.BBS and the caller's access to them.
#pragma once

#include "door/session/session.h"

namespace taviron::areas {

// Fixes the capacity of the AreaTable and the DownloadList once, from the
// memory available: one row per 384 bytes, within 1 to 32767. The tables
// start empty and hold only the rows the loads fill.
void SizeTables(Session& session);
void LoadAreaTable(Session& session);
// A search of `area`'s directory found nothing: when the directory itself is
// missing, the sysop's log says so with its path.
void NoteEmptySearch(Session& session, const FileArea& area);

bool AreaAccessible(const Session& session, int areaNumber);

}  // namespace taviron::areas
