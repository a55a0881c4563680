// The sysop's text form of FLSEARCH.BBS and LIMITS.BBS: reading it with a
// reason and line number for everything the door would misread, and writing
// it back from the records, so that reading what was written gives the same
// records again.
//
//   # a comment; blank lines are skipped
//   area   LEVEL FLAGS DIRECTORY NAME
//   limits LEVEL KB-FACTOR FILE-FACTOR
//
// FLAGS is "-" or a comma list of A1..D8; DIRECTORY and NAME may be written in
// double quotes (NAME is otherwise the rest of the line). The text is UTF-8;
// the files hold code page 437.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "layers/area_files/area_checks.h"
#include "layers/area_files/area_records.h"

namespace taviron::areas_file {

struct AreaList {
  std::vector<Area> areas;
  std::vector<Limits> limits;
  bool operator==(const AreaList&) const = default;
};

// One refused line.
struct Problem {
  std::size_t line = 0;
  std::string reason;
};

struct ParsedText {
  AreaList list;
  std::vector<Problem> problems;  // in line order; the list is only good when empty
};

ParsedText ParseAreaText(std::string_view text);

// The text form of `list`, with a comment naming the columns of each kind.
std::string FormatAreaText(const AreaList& list);

}  // namespace taviron::areas_file
