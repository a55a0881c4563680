// What the screens show that more than one subsystem looks at: the layout
// of the sysop's status row and the screen the clock's warnings belong on.
#pragma once

namespace taviron {

// The status row's layouts in the order F1 steps through them. None until
// the main menu first draws the row: then nothing steps or draws it.
enum class StatusLayout { None, HotKeys, Counters, LineAndTime, Caller };

// The layout F1 shows after `layout`: HotKeys, Counters, LineAndTime, Caller
// and round again; None stays None.
constexpr StatusLayout NextLayout(StatusLayout layout) {
  switch (layout) {
    case StatusLayout::HotKeys:
      return StatusLayout::Counters;
    case StatusLayout::Counters:
      return StatusLayout::LineAndTime;
    case StatusLayout::LineAndTime:
      return StatusLayout::Caller;
    case StatusLayout::Caller:
      return StatusLayout::HotKeys;
    case StatusLayout::None:
      break;
  }
  return StatusLayout::None;
}

// The layout before `layout` in the same round; None stays None.
constexpr StatusLayout PreviousLayout(StatusLayout layout) {
  switch (layout) {
    case StatusLayout::HotKeys:
      return StatusLayout::Caller;
    case StatusLayout::Counters:
      return StatusLayout::HotKeys;
    case StatusLayout::LineAndTime:
      return StatusLayout::Counters;
    case StatusLayout::Caller:
      return StatusLayout::LineAndTime;
    case StatusLayout::None:
      break;
  }
  return StatusLayout::None;
}

// The screen the clock's warnings are shown on. None until the main menu is
// first drawn; the menu marks itself MainMenu and no screen marks itself
// anything else, so from then on the warnings come wherever the caller is.
enum class ScreenTag { None, MainMenu };

}  // namespace taviron
