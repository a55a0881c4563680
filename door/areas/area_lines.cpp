// Pieces shared by the download selection and the file locator.
#include "door/areas/area_lines.h"

#include "door/areas/area_table.h"
#include "door/dual_console/console.h"
#include "door/dual_console/number_format.h"
#include "layers/platform/trim.h"

namespace taviron::areas {
namespace {

// The number field and the name together fill 67 columns of a listing line.
constexpr std::size_t kNumberField = 7;
constexpr std::size_t kNameWidth = 60;

}  // namespace

void LoadAreasWithMessages(Session& session) {
  dual_console::PrintAt(session, 1, 3,
                        "Wait, reading FLSEARCH.BBS for fileareas and user security...",
                        dual_console::kSameLine);
  LoadAreaTable(session);
  dual_console::PrintAt(session, 2, 3,
                        "Found " + dual_console::TrimmedNumber(session.areas.count) + " areas!",
                        dual_console::kSameLine);
}

std::string AreaNumberField(int areaNumber) {
  std::string field = dual_console::TrimmedNumber(areaNumber);
  // Called only for a shorter text, since resize would cut a longer one.
  if (field.size() < kNumberField) field.resize(kNumberField, ' ');
  return field;
}

void ShowAreaLine(Session& session, int areaNumber) {
  dual_console::ShowBoth(session, AreaNumberField(areaNumber), false);
  dual_console::SetColour(session, dual_console::kAreaName);
  // This is a copy, so the padding leaves the table's row alone; a name over 60 characters is
  // shown whole.
  std::string name = session.areas.Area(areaNumber).name;
  if (name.size() < kNameWidth) name.resize(kNameWidth, ' ');
  dual_console::ShowBoth(session, name, true);
}

bool ContinueListing(Session& session) {
  dual_console::SetColour(session, dual_console::kPrompt);
  dual_console::PrintAt(session, 0, 1, dual_console::kPressEnterOrSpace, dual_console::kNewLine);
  return dual_console::WaitForEnter(session, dual_console::kEnterOrSpace) !=
         dual_console::kAnswerSpace;
}

std::optional<std::string> SearchPatternIn(const FileArea& area, std::string_view entry) {
  const std::string_view name = platform::Trim(entry);
  // One test covers both refusals: "" has no character at all and ".." has none but dots, while
  // "A.B" passes at its first letter.
  if (name.find_first_not_of('.') == std::string_view::npos) return std::nullopt;
  // DecodeRecord drops a trailing backslash from the path, so the separator is put back here:
  // C:\FILES with *.ZIP gives C:\FILES\*.ZIP.
  return area.path + "\\" + std::string(name);
}

}  // namespace taviron::areas
