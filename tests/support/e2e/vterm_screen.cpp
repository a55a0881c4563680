// Feeds libvterm and reads its screen back in the door's terms.
#include "tests/support/e2e/vterm_screen.h"

#include <vterm.h>

#include "layers/platform/linux/terminal/cp437.h"

namespace taviron::e2e {

namespace {

// ANSI colour order (red = 1, blue = 4) to the PC's (blue = 1, red = 4).
int PcColour(int ansi) {
  const int low = ansi & 7;
  // Bits 0 and 2 trade places while green and the bright bit stay: 1 becomes 4, and 12 becomes 9.
  return (ansi & 8) | ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2);
}

}  // namespace

std::string Utf8(char32_t c) {
  std::string out;
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    // The lead byte carries the top four bits and each later byte six more: U+2588 becomes E2 96
    // 88.
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
  return out;
}

VtermScreen::VtermScreen(Encoding encoding, int rows, int columns)
    : encoding_(encoding),
      rows_(rows),
      columns_(columns),
      vt_(vterm_new(rows, columns)),
      screen_(vterm_obtain_screen(vt_)) {
  vterm_set_utf8(vt_, 1);
  // libvterm keeps this object's address from here on, so the object must not move; the header
  // deletes its copies.
  vterm_output_set_callback(vt_, &VtermScreen::Output, this);
  vterm_screen_enable_altscreen(screen_, 1);
  // libvterm wants its screen reset before first use.
  vterm_screen_reset(screen_, 1);
}

VtermScreen::~VtermScreen() {
  // The screen belongs to the terminal and is freed with it.
  vterm_free(vt_);
}

void VtermScreen::Output(const char* bytes, std::size_t length, void* self) {
  static_cast<VtermScreen*>(self)->replies_.append(bytes, length);
}

void VtermScreen::Feed(std::string_view bytes) {
  if (encoding_ == Encoding::Utf8) {
    vterm_input_write(vt_, bytes.data(), bytes.size());
  } else {
    // Control codes and ASCII stay as they are; the upper half is shown as
    // the PC's glyphs, never taken as 8-bit control codes.
    std::string text;
    for (unsigned char byte : bbs_.Translate(bytes)) {
      text += byte < 0x80 ? std::string(1, static_cast<char>(byte))
                          : platform::linux_host::Cp437ToUtf8(byte);
    }
    vterm_input_write(vt_, text.data(), text.size());
  }
  vterm_screen_flush_damage(screen_);
}

std::string VtermScreen::TakeReplies() {
  // The swap empties the store, so each reply is handed out once.
  std::string replies;
  replies.swap(replies_);
  return replies;
}

ShownCell VtermScreen::At(int row, int column) const {
  VTermScreenCell cell{};
  // libvterm counts from 0. The cell starts zeroed, so a place outside the screen reads as a blank
  // in 7 on 0.
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  ShownCell shown;
  // An empty cell holds 0 and becomes a blank, which keeps later text in its column. Combining
  // marks after the first code point are left out.
  shown.character = cell.chars[0] == 0 ? U' ' : static_cast<char32_t>(cell.chars[0]);
  shown.blink = cell.attrs.blink;
  if (VTERM_COLOR_IS_INDEXED(&cell.fg) && !VTERM_COLOR_IS_DEFAULT_FG(&cell.fg)) {
    int index = cell.fg.indexed.idx;
    // Bold makes the eight dark colours bright, as on a BBS caller's terminal.
    if (index < 8 && cell.attrs.bold) index += 8;
    // Bold is added before the conversion: bold 3 becomes 11, then PC colour 14. Palette entries
    // from 16 up pass through unchanged.
    shown.foreground = index < 16 ? PcColour(index) : index;
  } else {
    // The default colour and direct RGB values both end here, as 7 or bold 15.
    shown.foreground = cell.attrs.bold ? 15 : 7;
  }
  if (VTERM_COLOR_IS_INDEXED(&cell.bg) && !VTERM_COLOR_IS_DEFAULT_BG(&cell.bg)) {
    const int index = cell.bg.indexed.idx;
    shown.background = index < 16 ? PcColour(index) : index;
  } else {
    shown.background = 0;
  }
  // Swapped last, so bold has already brightened the foreground: bold reversed default text gives
  // 0 on 15.
  if (cell.attrs.reverse) std::swap(shown.foreground, shown.background);
  return shown;
}

std::string VtermScreen::Row(int row) const {
  return Text(row, 1, columns_);
}

std::string VtermScreen::Text(int row, int column, int count) const {
  std::string text;
  // Stops at the right edge: on 80 columns, 5 characters from column 78 give 3.
  for (int at = column; at < column + count && at <= columns_; ++at) {
    text += Utf8(At(row, at).character);
  }
  return text;
}

std::optional<Position> VtermScreen::Find(std::string_view text) const {
  for (int row = 1; row <= rows_; ++row) {
    // Rows are searched one by one, so text that wraps onto the next row is not found.
    const std::string line = Row(row);
    const std::size_t at = line.find(text);
    if (at == std::string::npos) continue;
    // Columns count characters, not bytes.
    int column = 1;
    // Continuation bytes are skipped: a three-byte character before the match puts it at byte 3
    // but column 2.
    for (std::size_t i = 0; i < at; ++i) {
      if ((static_cast<unsigned char>(line[i]) & 0xC0) != 0x80) ++column;
    }
    return Position{row, column};
  }
  return std::nullopt;
}

std::string VtermScreen::Dump() const {
  std::string out;
  for (int row = 1; row <= rows_; ++row) {
    std::string line = Row(row);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    if (row < 10) out += ' ';
    out += std::to_string(row);
    out += '|';
    out += line;
    out += '\n';
  }
  return out;
}

}  // namespace taviron::e2e
