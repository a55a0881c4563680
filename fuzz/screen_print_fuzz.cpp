// Fuzzes the screen model's print rules with a script of operations: each
// op byte picks print, move, line end, colour, clear, page choice or page
// copy, and the bytes after it are its arguments. After every step the cursor
// stays on the screen, the status row changes only when printed on, and the
// displayed page changes only when it is also the written one.
#include <array>
#include <string_view>

#include "fuzz/fuzz_check.h"
#include "layers/platform/screen_model.h"

using namespace taviron::platform;

namespace {

class Script {
 public:
  Script(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool Done() const { return at_ >= size_; }
  int Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string_view Text(std::size_t length) {
    length = std::min(length, size_ - at_);
    const std::string_view text(reinterpret_cast<const char*>(data_ + at_), length);
    at_ += length;
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

std::array<Cell, kScreenColumns> StatusRow(const ScreenModel& screen) {
  std::array<Cell, kScreenColumns> row{};
  for (int column = 1; column <= kScreenColumns; ++column) {
    row[column - 1] = screen.At(kScreenRows, column);
  }
  return row;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  ScreenModel screen;
  Script script(data, size);
  while (!script.Done()) {
    const int op = script.Byte() % 7;
    const bool separatePages = screen.WritePage() != screen.DisplayPage();
    const bool onStatusRow = screen.CursorRow() == kScreenRows;
    // Copies are taken only where a property needs them: they cost more
    // than the operations.
    Page displayed{};
    if (separatePages) displayed = screen.Displayed();
    std::array<Cell, kScreenColumns> statusBefore{};
    if (!onStatusRow) statusBefore = StatusRow(screen);
    switch (op) {
      case 0:
        screen.Print(script.Text(static_cast<std::size_t>(script.Byte())));
        break;
      case 1: {
        const int row = script.Byte() - 16;
        screen.MoveCursor(row, script.Byte() - 16);
        break;
      }
      case 2:
        screen.EndLine();
        break;
      case 3: {
        const int foreground = script.Byte();
        screen.SetColour(foreground, script.Byte());
        break;
      }
      case 4:
        screen.Clear();
        break;
      case 5: {
        const int writePage = script.Byte() % 3;
        screen.SelectPages(writePage, script.Byte() % 3);
        break;
      }
      default: {
        const int from = script.Byte() % 2;
        screen.CopyPage(from, script.Byte() % 2);
        break;
      }
    }
    FUZZ_REQUIRE(screen.CursorRow() >= 1 && screen.CursorRow() <= kScreenRows);
    // Just past the last column is where the cursor waits before a wrap.
    FUZZ_REQUIRE(screen.CursorColumn() >= 1 && screen.CursorColumn() <= kScreenColumns + 1);
    FUZZ_REQUIRE(screen.Foreground() <= 31 && screen.Background() <= 7);
    if (op == 0 || op == 2 || op == 4) {
      if (!onStatusRow) FUZZ_REQUIRE(StatusRow(screen) == statusBefore);
      if (separatePages) FUZZ_REQUIRE(screen.Displayed() == displayed);
    }
  }
  return 0;
}
