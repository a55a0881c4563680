// Main-menu item 1: reloads the areas, lists the ones the caller may use,
// takes one area number and then file names or patterns into the DownloadList,
// checking each against the area's directory and showing what it adds up to.
#include "door/areas/select_downloads.h"

#include <cctype>
#include <optional>
#include <string>

#include "door/areas/area_lines.h"
#include "door/areas/area_table.h"
#include "door/dual_console/console.h"
#include "door/dual_console/line_editor.h"
#include "door/dual_console/number_format.h"
#include "door/dual_console/status_line.h"
#include "layers/platform/ascii_case.h"
#include "layers/platform/trim.h"

namespace taviron::areas {
namespace {

constexpr int kAreasPerPage = 20;
// An 8.3 name at its longest: 8 + 1 + 3 characters, the same 12 that the line editor is asked for.
constexpr std::size_t kEntryField = 12;

// The caller's cursor to the start of a row.
std::string CursorTo(int row) {
  return dual_console::CursorPosition(row, 1);
}

// Blanks the local row only and leaves the cursor behind the blanks, so users of it position again
// before they print. The caller's row is blanked apart, by Send.
void Wipe(Session& session, int row, int width) {
  session.platform.screen.MoveCursor(row, 1);
  dual_console::PrintLocal(session, std::string(static_cast<std::size_t>(width), ' '), false);
}

void ShowOpening(Session& session) {
  dual_console::SetColour(session, dual_console::kAreaMessages);
  dual_console::ClearBoth(session);
  dual_console::RedrawStatusLine(session);
  // Set again so that the loading messages get this colour whatever the status line left in force.
  dual_console::SetColour(session, dual_console::kAreaMessages);
  LoadAreasWithMessages(session);
  dual_console::DrainOutput(session);
  dual_console::SetColour(session, dual_console::kAreaNumber);
  // The reading message is 61 characters long and starts at column 3, so 61 blanks from there
  // cover it exactly.
  const std::string blank(61, ' ');
  dual_console::PrintAt(session, 1, 3, blank, dual_console::kSameLine);
  dual_console::PrintAt(session, 2, 3, blank, dual_console::kSameLine);
  // ShowAreaLine prints at the cursor without positioning, so this empty line settles where the
  // list begins.
  dual_console::PrintAt(session, 1, 3, "", dual_console::kNewLine);
}

// Lists the accessible areas, setting their marks and clearing the marks of
// the others it passes; stops early when the caller presses Space.
void ListAreas(Session& session) {
  int listed = 0;
  // Marks past the end are clear: areas never listed.
  auto& marks = session.selectableMarks;
  // The marks only grow. After a reload with fewer areas the surplus ones stay, and ChooseArea
  // keeps them out by testing the number against the count first.
  if (marks.size() < static_cast<std::size_t>(session.areas.count)) {
    marks.resize(static_cast<std::size_t>(session.areas.count), false);
  }
  for (int number = 1; number <= session.areas.count; ++number) {
    const bool accessible = AreaAccessible(session.areas.Area(number), session.caller);
    marks[static_cast<std::size_t>(number - 1)] = accessible;
    if (accessible) {
      dual_console::DrainOutput(session);
      ++listed;
      dual_console::SetColour(session, dual_console::kAreaNumber);
      ShowAreaLine(session, number);
    }
    // Counts accessible areas only: with 45 of them the prompt comes after the 20th and the 40th.
    // Setting the counter back to 0 also keeps an inaccessible area that follows from prompting
    // again.
    if (listed == kAreasPerPage) {
      dual_console::DrainOutput(session);
      listed = 0;
      // Space ends the listing, not the selection: ChooseArea still asks. Areas beyond this point
      // keep the mark they had, which is false if no listing ever reached them.
      if (!ContinueListing(session)) return;
    }
  }
}

// The area the caller types, or nothing when the choice is refused.
std::optional<int> ChooseArea(Session& session) {
  dual_console::SetColour(session, dual_console::kAreaQuestion);
  dual_console::PrintAt(session, 0, 1, "", dual_console::kNewLine);
  dual_console::PrintAt(session, 0, 1, "Select area to download from:", dual_console::kNewLine);
  const std::string digits =
      dual_console::EditLine(session, 4, dual_console::DigitOnlyRefusedSet());
  int number = 0;
  // "12" gives 1, then 1 * 10 + 2 = 12. An empty line leaves 0, which the range test below
  // refuses.
  for (char digit : digits) number = number * 10 + (digit - '0');
  // Stored before the checks, so a refused number stays here too; the list's count is already 0 by
  // then.
  session.downloads.areaNumber = number;
  if (number < 1 || number > session.areas.count) return std::nullopt;
  const std::size_t mark = static_cast<std::size_t>(number - 1);
  // Areas count from 1 and marks from 0: area 3 is looked up at index 2. The size test must come
  // first, as it guards the index.
  if (mark >= session.selectableMarks.size() || !session.selectableMarks[mark]) return std::nullopt;
  return number;
}

// The search pattern of an entry when the caller may take files from the area.
std::optional<std::string> VerifiedPattern(Session& session, const FileArea& area,
                                           const std::string& entry) {
  if (area.security > session.caller.securityLevel) return std::nullopt;
  auto pattern = SearchPatternIn(area, entry);
  if (!pattern) return std::nullopt;
  // Only the first match is looked for, to prove that there is one; TotalSize starts the search
  // again from the beginning.
  if (platform::Trim(session.platform.dirs.MatchFirst(*pattern)).empty()) {
    NoteEmptySearch(session, area);
    return std::nullopt;
  }
  return pattern;
}

// Adds up every file that matches, so a pattern finding files of 1000 and 24 bytes gives 1024. A
// float holds whole numbers exactly up to 16777216; larger totals may be rounded.
float TotalSize(Session& session, const FileArea& area, const std::string& pattern) {
  auto& dirs = session.platform.dirs;
  float total = 0;
  for (std::string name = dirs.MatchFirst(pattern); !platform::Trim(name).empty();
       name = dirs.MatchNext()) {
    const auto length = session.platform.files.FileLength(area.path + "\\" + name);
    if (length) {
      total += static_cast<float>(*length);
    } else {
      // LoadAreaTable left GeneralError standing, so a file whose length cannot be read leads to
      // the error screen and not to a total that lacks it.
      Fail(session);
    }
  }
  return total;
}

void ShowSizeLine(Session& session, int row, const FileArea& area, const std::string& entry,
                  const std::string& pattern) {
  Wipe(session, row, 31);
  const float total = TotalSize(session, area, pattern);
  // The local row was wiped above; this blanks the caller's. PrintAt then positions the name at
  // column 4 and the size at column 22, wherever the wiping left the cursors.
  dual_console::Send(session, CursorTo(row) + std::string(32, ' '));
  const std::string shown = platform::UpperAscii(entry);
  dual_console::SetColour(session, dual_console::kFileName);
  dual_console::PrintAt(session, row, 4, shown, dual_console::kSameLine);
  dual_console::SetColour(session, dual_console::kFileSize);
  dual_console::PrintAt(session, row, 22, dual_console::SingleText(total), dual_console::kNewLine);
  dual_console::SetColour(session, dual_console::kSelectionText);
}

// Blanks the refused name and puts both cursors back at the start of its row, so the next name is
// typed in the same place. The local side keeps the name on view during the pause.
void ShowNotFound(Session& session, int row) {
  dual_console::Send(session, "\a" + CursorTo(row) + std::string(22, ' ') + CursorTo(row));
  session.platform.clock.Sleep(1);
  Wipe(session, row, 22);
  session.platform.screen.MoveCursor(row, 1);
}

// Takes names until an empty line or until the list is full.
void EnterFileNames(Session& session, int areaNumber) {
  DownloadList& list = session.downloads;
  const FileArea& area = session.areas.Area(areaNumber);
  const int capacity = session.areas.capacity;
  while (list.count < capacity) {
    // Read before the editing, while the cursor is still on the row where the name is about to be
    // typed; the result is drawn on that row.
    const int row = session.platform.screen.CursorRow();
    const std::string typed(
        platform::Trim(dual_console::EditLine(session, 12, dual_console::FileNameRefusedSet())));
    if (typed.empty()) return;
    std::string entry = typed;
    // The list gets the padded form, "A.ZIP" with seven blanks after it, while the search uses the
    // trimmed one.
    entry.resize(kEntryField, ' ');
    if (auto pattern = VerifiedPattern(session, area, typed)) {
      // A pattern takes up one entry however many files it matches, so the capacity limits the
      // names typed, not the files.
      list.Add(entry);
      ShowSizeLine(session, row, area, entry, *pattern);
    } else {
      ShowNotFound(session, row);
    }
  }
}

}  // namespace

void SelectDownloads(Session& session) {
  // Emptied first, so an earlier selection is gone even when the area is then refused. The order
  // below matters: the opening loads the areas, the listing sets their marks, and the choice is
  // tested against those marks.
  session.downloads.count = 0;
  ShowOpening(session);
  ListAreas(session);
  const auto areaNumber = ChooseArea(session);
  if (!areaNumber) return;

  dual_console::DrainOutput(session);
  dual_console::PrintAt(session, 0, 1, "", dual_console::kNewLine);
  dual_console::PrintAt(session, 0, 1, "", dual_console::kNewLine);
  dual_console::SetColour(session, dual_console::kSelectionText);
  dual_console::PrintAt(session, 0, 1,
                        "Enter file name(s) to Download from the selected area...(max " +
                            dual_console::TrimmedNumber(session.areas.capacity) + ")",
                        dual_console::kNewLine);
  dual_console::PrintAt(session, 0, 1, "Press Enter on an empty line to save files.",
                        dual_console::kNewLine);
  EnterFileNames(session, *areaNumber);
}

}  // namespace taviron::areas
