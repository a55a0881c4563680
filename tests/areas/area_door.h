// A fake machine with a connected caller, sized tables and FLSEARCH.BBS
// helpers, shared by the area tests.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "areas/area_table.h"
#include "platform/fake/fake_machine.h"
#include "session/session.h"
#include "tests/support/area_fixtures.h"

namespace taviron::testing {

inline constexpr char kAreaFile[] = "C:\\BBS\\FLSEARCH.BBS";

struct AreaDoor {
  explicit AreaDoor(int capacity = 200) {
    m.memory.bytes = 384ULL * static_cast<unsigned>(capacity);
    s.config.systemDir = "C:\\BBS";
    s.remoteMode = true;
    s.clock.minutesAllowed = 60;
    s.caller.securityLevel = 100;
    areas::SizeTables(s);
  }

  void PutAreas(const std::vector<fixtures::AreaRecord>& records) {
    m.files.Put(kAreaFile, fixtures::FlsearchFile(records));
  }
  // The caller types these bytes, one per wait.
  void Type(std::string_view bytes) { m.clock.Script(fake::TypedByCaller(bytes)); }
  // What the caller received since `mark` (a size of m.line.sent).
  std::string SentSince(std::size_t mark) const { return m.line.sent.substr(mark); }

  // Characters of local row `row` from `column`, `width` of them.
  std::string Cells(int row, int column, int width) const {
    return m.screen.RowText(row).substr(static_cast<std::size_t>(column - 1),
                                        static_cast<std::size_t>(width));
  }
  int Foreground(int row, int column) const { return m.screen.At(row, column).foreground; }

  fake::FakeMachine m;
  Session s{m.platform};
};

// Byte-string pieces of what the caller receives.
inline std::string Esc(std::string_view body) {
  return "\x1B[" + std::string(body);
}
inline std::string Colour(std::string_view rendition) {
  return Esc(rendition) + "m";
}
inline std::string Goto(int row, int column) {
  return Esc(std::to_string(row) + ";" + std::to_string(column) + "H");
}
inline const std::string kEol = "\r\n\r";
inline std::string Spaces(std::size_t n) {
  return std::string(n, ' ');
}
inline std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// How often `needle` occurs in `haystack`.
inline int Occurrences(const std::string& haystack, const std::string& needle) {
  int count = 0;
  for (auto at = haystack.find(needle); at != std::string::npos;
       at = haystack.find(needle, at + needle.size()))
    ++count;
  return count;
}

}  // namespace taviron::testing
