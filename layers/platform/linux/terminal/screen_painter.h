// Paints the displayed page of the door's screen model on the sysop's
// terminal with the terminal's own escape sequences (terminal_strings.h):
// each frame is the bytes that bring the terminal from the page it shows to
// the page given, touching only the cells that changed, so that the console
// hands the terminal one write per screen. The painter keeps one page, the
// one the terminal shows; no other copy of the screen.
#pragma once

#include <optional>
#include <string>

#include "layers/platform/linux/terminal/terminal_strings.h"
#include "layers/platform/screen_model.h"

namespace taviron::platform::linux_host {

struct FrameRequest {
  int rows = kScreenRows;  // the terminal's size
  int columns = kScreenColumns;
  int noticeRow = -1;  // the row (from 0) that `notice` takes, -1 for none
  std::string notice;
  int cursorRow = 0;  // from 0
  int cursorColumn = 0;
  int cursorMode = 1;  // 0 hidden, 1 underline, 2 block
};

class ScreenPainter {
 public:
  ScreenPainter(TerminalStrings strings, bool utf8);

  // The terminal shows the PC's colours (else bright text is bold and a
  // coloured background is reverse video).
  bool HasColours() const { return colours_; }
  const TerminalStrings& Strings() const { return s_; }

  // The bytes of one frame; empty when the terminal already shows it all.
  std::string Frame(const Page& page, const FrameRequest& request);
  // What the terminal shows is no longer known (the first frame, another
  // program drew, the terminal changed size): the next frame clears it and
  // paints every cell.
  void Forget();
  // Forget, then the frame of the page painted last, as it was asked for.
  std::string Repaint();

 private:
  // How a cell is drawn; colours in the terminal's numbering, -1 for the
  // terminal's own colours.
  struct Look {
    int foreground = -1;
    int background = -1;
    bool bold = false;
    bool blink = false;
    bool reverse = false;
    bool operator==(const Look&) const = default;
  };

  Look LookOf(const Cell& cell) const;
  int Colour(int pc) const;
  void SetLook(std::string& out, const Look& look);
  void MoveTo(std::string& out, int row, int column);
  void PutGlyph(std::string& out, int row, int column, const std::string& glyph,
                const FrameRequest& request);
  // Paints from `column` to the end of the shown row with one erase when
  // those cells are blanks of one look; false when they are not.
  bool EraseRest(std::string& out, const Page& page, int row, int column, int shownColumns,
                 const FrameRequest& request);
  std::string Glyph(std::uint8_t character) const;

  TerminalStrings s_;
  bool utf8_;
  bool colours_ = false;
  bool sixteen_ = false;
  bool greyIsOwn_ = false;  // light grey on black is the terminal's own colours
  Page shown_{};
  bool valid_ = false;
  int noticeRow_ = -1;  // as painted
  std::string notice_;
  std::optional<Look> look_;  // the terminal's current look; unknown when empty
  int row_ = -1;              // the terminal's cursor, -1 when unknown
  int column_ = -1;
  int cursorMode_ = -1;
  FrameRequest last_;
};

}  // namespace taviron::platform::linux_host
