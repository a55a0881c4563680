// The help page: shown whole on the local screen first, then sent to the
// caller in small drained groups, and ended by Enter.
#include "door/services/help.h"

#include <array>
#include <string_view>

#include "door/dual_console/console.h"
#include "door/dual_console/status_line.h"

namespace taviron::services {
namespace {

constexpr std::array<std::string_view, 22> kHelpText = {
    "Welcome to Taviron Menu Program.",
    "With this door, you can download files from the BBS, upload some files",
    "of your own to it, or do both at the same time in one BiModem session.",
    "To begin a download, select the first option in the Main Menu, 1, then",
    "choose the number of the file area that holds the files that you want.",
    "If you do not know in which file area a file is stored, you can always",
    "locate the file in option  nr 6 in Main Menu. It searches all of them.",
    "Next, type the names of the files you want, one name on each line, and",
    "to end the list and go back to the menu, press Enter on an empty line.",
    "As soon as your file list is ready, and you are back in the Main Menu,",
    "just select Start BiModem, 2, then start BiModem on your own side too.",
    "To upload and download at the same time, put your files to upload into",
    "the transfer list of BiMenu before you start, or you can add them when",
    "the download begins. To upload only, pick all your files in BiMenu and",
    "then start BiModem through option 2 in the Main Menu. BiModem runs all",
    "file transfers.",
    "To call the sysop, simply select 3 in the  Main Menu, Yell  for Sysop.",
    "Your yell may reach the sysop, who can answer it from the console, but",
    "cannot break in for a chat inside this door itself. Instead, the sysop",
    "will go back to the BBS with you and chat with you there, so please do",
    "give the sysop a little time to go back to the BBS after answering it.",
    "To return to the BBS from here, just select 7 in the Main Menu.",
};

// The page is laid out for the screen: every line is 70 characters except the
// greeting and the two that end a paragraph.
constexpr bool HelpLengthsHold() {
  for (std::size_t i = 0; i < kHelpText.size(); ++i) {
    const std::size_t line = i + 1;
    const std::size_t expected = line == 1 ? 32 : line == 16 ? 15 : line == 22 ? 63 : 70;
    if (kHelpText[i].size() != expected) return false;
  }
  return true;
}
static_assert(HelpLengthsHold());

// The caller's copy is drained after these lines (numbered from 1), so that
// never more than about three lines wait in the output queue.
constexpr std::array<std::size_t, 9> kDrainAfter = {3, 5, 7, 10, 12, 14, 17, 19, 21};

bool DrainsAfter(std::size_t line) {
  for (std::size_t mark : kDrainAfter)
    if (mark == line) return true;
  return false;
}

}  // namespace

void ShowHelp(Session& session) {
  dual_console::SetColour(session, dual_console::kHelpScreen);
  session.platform.screen.Clear();
  dual_console::RedrawStatusLine(session);
  dual_console::SetColour(session, dual_console::kHelpPage);

  // No positioning: the page starts at the cursor the status line left on
  // row 25, so it scrolls up into rows 2 to 24 above the status line.
  for (std::string_view line : kHelpText) dual_console::PrintLocal(session, line, true);
  dual_console::PrintLocal(session, dual_console::kPressEnter, false);

  dual_console::SetColour(session, dual_console::kHelpScreen);
  if (session.remoteMode) {
    dual_console::SetColour(session, dual_console::kHelpPage);
    dual_console::Send(session, dual_console::kClearScreen);
    for (std::size_t i = 0; i < kHelpText.size(); ++i) {
      dual_console::Send(session, kHelpText[i]);
      dual_console::Send(session, dual_console::kLineEnd);
      if (DrainsAfter(i + 1)) dual_console::DrainOutput(session);
    }
    // Completed by the serial channel's own CR, without a line feed.
    dual_console::Send(session, dual_console::kPressEnter);
    dual_console::Send(session, "\r");
  }

  dual_console::WaitForEnter(session, dual_console::kEnterOnly);
}

}  // namespace taviron::services
