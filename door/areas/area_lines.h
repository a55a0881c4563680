// Pieces shared by the download selection and the file locator: the loading
// messages, one area's line in a listing, the page prompt, and the search
// path for a caller's file name or pattern inside an area's directory.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "door/session/session.h"

namespace taviron::areas {

// Shows the reading message on row 1, loads the AreaTable and shows the
// number of areas found on row 2.
void LoadAreasWithMessages(Session& session);

// The area number left-aligned in 7 columns: "12     ".
std::string AreaNumberField(int areaNumber);

// One listing line, printed directly on both sides at the cursor: the number
// field in the colours in force, then the name padded to 60 in light blue.
void ShowAreaLine(Session& session, int areaNumber);

// The page prompt of a listing, in brown on a line of its own; false when the
// caller pressed Space to stop the listing.
bool ContinueListing(Session& session);

// The DirSearch pattern for `entry` in the area's directory. Nothing when the
// entry could not stand for a file of that directory: an empty entry, or one
// made of dots alone, which a path resolver could take as "." or "..".
std::optional<std::string> SearchPatternIn(const FileArea& area, std::string_view entry);

}  // namespace taviron::areas
