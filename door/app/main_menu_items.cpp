// The table of the main menu's items: key, row, text, operation, and whether
// the menu is drawn anew after it.
#include "door/app/main_menu_items.h"

#include "door/areas/locate_file.h"
#include "door/areas/select_downloads.h"
#include "door/dual_console/status_line.h"
#include "door/services/help.h"
#include "door/services/statistics.h"
#include "door/services/yell.h"
#include "door/transfer/admission.h"

namespace taviron::app {
namespace {

using control::AfterItem;

// The caller's wish to chat shows on the status row while the yell runs, and
// the row shows what became of it once the yell is over.
void YellWithChatWish(Session& session) {
  session.wantsChat = true;
  dual_console::RedrawStatusLine(session);
  services::YellToSysop(session);
  dual_console::RedrawStatusLine(session);
}

[[noreturn]] void ReturnToBbs(Session& session) {
  EndSession(session, EndReason::NormalEnd);
}

}  // namespace

control::MenuItems MainMenuItems() {
  return {
      {'1', 6, "Select files from available file areas (DL)", areas::SelectDownloads,
       AfterItem::RedrawMenu},
      {'2', 8, "Start BiModem transfers             (UL/DL)", transfer::CheckDownloadAdmission,
       AfterItem::RedrawMenu},
      {'3', 10, "Yell to SysOp", YellWithChatWish, AfterItem::KeepMenu},
      {'4', 12, "Help", services::ShowHelp, AfterItem::RedrawMenu},
      {'5', 14, "Statistics", services::ShowStatistics, AfterItem::RedrawMenu},
      {'6', 16, "Locate a File", areas::LocateFile, AfterItem::RedrawMenu},
      {'7', 18, "Return to BBS", ReturnToBbs, AfterItem::KeepMenu},
  };
}

}  // namespace taviron::app
