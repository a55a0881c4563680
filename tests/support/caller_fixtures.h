// The caller-service layer of the session fixtures: a connected caller with
// the details a BBS gives, on the plain fake line or on a SpyLine, and a sketch
// of the caller's screen (SketchedCallerScreen) for the few sequences these
// screens send.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "tests/support/session_fixtures.h"

namespace taviron::fixtures {

// A caller on line 2400,N,8,1 with an hour left, the status line on its first
// layout and the clock's minute already seen, so no wait counts a minute.
void PrepareCaller(Session& session, bool remote);

struct Connected : SessionFixture {
  explicit Connected(bool remote = true) : SessionFixture(remote) { PrepareCaller(s, remote); }
};

struct Spied : SpiedFixture {
  Spied() { PrepareCaller(s, true); }
};

// The caller's screen as far as these screens drive it: cursor moves, clear,
// CR, LF and text; renditions and the bell change no cell.
class SketchedCallerScreen {
 public:
  explicit SketchedCallerScreen(std::string_view bytes) {
    Clear();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char byte = bytes[i];
      if (byte == '\x1B' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t end = bytes.find_first_of("mHJ", i + 2);
        if (end == std::string_view::npos) break;
        Control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end;
      } else if (byte == '\r') {
        column_ = 1;
      } else if (byte == '\n') {
        ++row_;
      } else if (byte != '\a') {
        Put(byte);
      }
    }
  }
  std::string Row(int row) const { return rows_[row - 1]; }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }

 private:
  void Clear() {
    rows_.fill(std::string(80, ' '));
    row_ = column_ = 1;
  }
  void Control(std::string_view parameters, char final) {
    if (final == 'J') {
      Clear();
    } else if (final == 'H') {
      const std::size_t semicolon = parameters.find(';');
      row_ = std::stoi(std::string(parameters.substr(0, semicolon)));
      column_ = std::stoi(std::string(parameters.substr(semicolon + 1)));
    }
  }
  void Put(char byte) {
    if (column_ > 80) {
      column_ = 1;
      ++row_;
    }
    if (row_ >= 1 && row_ <= 25) rows_[row_ - 1][column_ - 1] = byte;
    ++column_;
  }
  std::array<std::string, 25> rows_;
  int row_ = 1;
  int column_ = 1;
};

}  // namespace taviron::fixtures
