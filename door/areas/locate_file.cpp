// Main-menu item 6: lists every accessible area with the files of its
// directory that match the caller's name or pattern, page by page. It only
// shows; the DownloadList and the selectable marks stay as they were.
#include "door/areas/locate_file.h"

#include <string>

#include "door/areas/area_lines.h"
#include "door/areas/area_table.h"
#include "door/dual_console/console.h"
#include "door/dual_console/line_editor.h"
#include "layers/platform/trim.h"

namespace taviron::areas {
namespace {

constexpr int kLinesPerPage = 19;

void ClearInBrown(Session& session) {
  dual_console::SetColour(session, dual_console::kLocateScreen);
  dual_console::ClearBoth(session);
}

// The caller's pattern, empty when the caller typed nothing.
std::string AskPattern(Session& session) {
  ClearInBrown(session);
  LoadAreasWithMessages(session);
  dual_console::DrainOutput(session);
  dual_console::SetColour(session, dual_console::kAreaNumber);
  ClearInBrown(session);
  dual_console::PrintAt(session, 1, 1, "Type in filename to locate (wildcard  *  is ok)",
                        dual_console::kNewLine);
  return std::string(
      platform::Trim(dual_console::EditLine(session, 12, dual_console::FileNameRefusedSet())));
}

// Counts the lines shown since the last page prompt and asks for the next
// page once more than a screenful has gone by.
class Pager {
 public:
  explicit Pager(Session& session) : session_(session) {}

  // False when the caller stopped the listing at a page prompt.
  bool Count(int lines) {
    lines_ += lines;
    if (lines_ <= kLinesPerPage) return true;
    lines_ = 0;
    const bool goOn = ContinueListing(session_);
    dual_console::SetColour(session_, dual_console::kAfterLocatePrompt);
    return goOn;
  }

 private:
  Session& session_;
  int lines_ = 0;
};

// The header and matching files of one area; false when the caller stopped.
bool ListArea(Session& session, Pager& pager, int areaNumber, const std::string& pattern) {
  // A header is counted before it is shown, so a page break comes before it.
  if (!pager.Count(2)) return false;
  dual_console::SetColour(session, dual_console::kAreaNumber);
  dual_console::ShowBoth(session, "", true);
  ShowAreaLine(session, areaNumber);

  auto& dirs = session.platform.dirs;
  const auto searchPath = SearchPatternIn(session.areas.Area(areaNumber), pattern);
  std::string name = searchPath ? dirs.MatchFirst(*searchPath) : std::string();
  if (searchPath && platform::Trim(name).empty())
    NoteEmptySearch(session, session.areas.Area(areaNumber));
  dual_console::DrainOutput(session);
  while (!platform::Trim(name).empty()) {
    dual_console::SetColour(session, dual_console::kFoundFile);
    dual_console::ShowBoth(session, name, true);
    if (!pager.Count(1)) return false;
    dual_console::DrainOutput(session);
    name = dirs.MatchNext();
  }
  return true;
}

}  // namespace

void LocateFile(Session& session) {
  const std::string pattern = AskPattern(session);
  if (pattern.empty()) return;
  dual_console::PrintAt(session, 0, 1, "", dual_console::kNewLine);

  Pager pager(session);
  for (int number = 1; number <= session.areas.count; ++number) {
    if (!AreaAccessible(session.areas.Area(number), session.caller)) continue;
    if (!ListArea(session, pager, number, pattern)) return;
  }
  dual_console::SetColour(session, dual_console::kPrompt);
  dual_console::PrintAt(session, 0, 1, dual_console::kPressEnter, dual_console::kNewLine);
  dual_console::WaitForEnter(session, dual_console::kEnterOnly);
  dual_console::SetColour(session, dual_console::kAfterLocatePrompt);
}

}  // namespace taviron::areas
