// The file areas of FLSEARCH.BBS and the caller's access to them.
#pragma once

#include "door/session/session.h"

namespace taviron::areas {

// Fixes the capacity of the AreaTable and the DownloadList once, from the
// memory available: one row per 384 bytes, within 1 to 32767. The tables
// start empty and hold only the rows the loads fill.
void SizeTables(Session& session);
// Loads FLSEARCH.BBS into the AreaTable. A file that cannot be opened fails
// under the standing mode; once it is open, a read that fails only raises the
// flag. The load ends with the flag clear and GeneralError as the standing
// mode: a FlagAndContinue that a download check left standing (see
// transfer/admission.h) lasts until here.
void LoadAreaTable(Session& session);
// A search of `area`'s directory found nothing: when the directory itself is
// missing, the sysop's log says so with its path.
void NoteEmptySearch(Session& session, const FileArea& area);

// Whether the caller may use the area: its security level is not above the
// caller's, and the caller holds every flag it asks for.
bool AreaAccessible(const FileArea& area, const CallerRecord& caller);

}  // namespace taviron::areas
