// The door's colours, named by what they are used for: each is the pair of
// local colours (foreground, background) and the ANSI rendition sent to the
// caller for the same text. A few uses pair a local colour with a different
// rendition on purpose; their comments say so.
#pragma once

#include <string_view>

namespace taviron::dual_console {

struct Colour {
  int foreground;
  int background;
  std::string_view rendition;  // the parameters of ESC [ ... m
};

// ---- Shared by several screens ----------------------------------------------
// "Press <ENTER> ..." prompts, and the text of the confirmation around its keys.
inline constexpr Colour kPrompt{6, 0, "33;40"};
// The keys named in the confirmation line.
inline constexpr Colour kPromptKey{12, 0, "31;40;1"};
// The field the line editor echoes into.
inline constexpr Colour kInputField{6, 0, "33;40"};
// A file name beside its size, in the selection and the download check.
inline constexpr Colour kFileName{14, 0, "33;40;1"};
inline constexpr Colour kFileSize{9, 0, "34;40;1"};

// ---- Main menu ----------------------------------------------------------------
// The colour the menu clears the screen in, and its heading.
inline constexpr Colour kMenuHeading{10, 0, "32;40;1"};
inline constexpr Colour kMenuTitleBar{0, 3, "30;46"};
inline constexpr Colour kMenuBrackets{2, 0, "32;40"};
inline constexpr Colour kMenuDigits{14, 0, "33;40;1"};
inline constexpr Colour kMenuText{12, 0, "31;40;1"};

// ---- Area lists (selection and locator) -------------------------------------
// "Wait, reading FLSEARCH.BBS ..." and "Found n areas!".
inline constexpr Colour kAreaMessages{12, 0, "31;40;1"};
// An area's number, and the list of areas and headers it starts.
inline constexpr Colour kAreaNumber{14, 0, "33;40;1"};
// An area's name: bright blue locally, plain blue on the caller's screen.
inline constexpr Colour kAreaName{9, 0, "34;40"};

// ---- Download selection -------------------------------------------------------
inline constexpr Colour kAreaQuestion{9, 0, "34;40;1"};
// "Enter file name(s) ..." and the lines after a file's size.
inline constexpr Colour kSelectionText{14, 0, "33;40;1"};

// ---- File locator -------------------------------------------------------------
// The screen the locator clears and asks its question on.
inline constexpr Colour kLocateScreen{6, 0, "33;40"};
inline constexpr Colour kFoundFile{12, 0, "31;40;1"};
// After a page prompt: yellow locally, bright red on the caller's screen.
inline constexpr Colour kAfterLocatePrompt{14, 0, "31;40;1"};

// ---- Download check and transfer ----------------------------------------------
// The screen the check clears: brown locally, bright yellow on the caller's screen.
inline constexpr Colour kCheckScreen{6, 0, "33;40;1"};
inline constexpr Colour kCheckText{14, 0, "33;40;1"};
inline constexpr Colour kTotals{12, 0, "31;40;1"};
inline constexpr Colour kRefusal{12, 0, "31;40;1"};
inline constexpr Colour kEstimateText{14, 0, "33;40;1"};
inline constexpr Colour kEstimateTime{12, 0, "31;40;1"};
inline constexpr Colour kTransferStart{12, 0, "31;40;1"};

// ---- Help and statistics --------------------------------------------------------
// The help page is brown locally; the caller's copy is cleared in bright
// yellow and read in bright red.
inline constexpr Colour kHelpScreen{6, 0, "33;40;1"};
inline constexpr Colour kHelpPage{6, 0, "31;40;1"};
inline constexpr Colour kStatisticsLabel{6, 0, "33;40"};
inline constexpr Colour kStatisticsValue{14, 0, "33;40;1"};

// ---- Yell -----------------------------------------------------------------------
inline constexpr Colour kYell{13, 0, "35;40;1"};
inline constexpr Colour kYellArrows{12, 0, "31;40;1"};
// The blinking star between the arrows (blinking yellow locally).
inline constexpr Colour kYellStar{30, 0, "33;40;1;5"};

// ---- Final and error screens -----------------------------------------------------
inline constexpr Colour kFinalScreen{10, 0, "32;40;1"};
inline constexpr Colour kErrorScreen{12, 0, "31;40;1"};

}  // namespace taviron::dual_console
