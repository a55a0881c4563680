// Directory search with DOS-style 8.3 patterns.
#pragma once

#include <string>
#include <string_view>

namespace taviron::platform {

// True when `name` matches the 8.3 `pattern`: letter case ignored, "*" any run
// of characters within the name part or within the extension part (the
// extension is what follows the last "."; a pattern without "." matches only
// names without an extension). Names starting with "." and names holding
// control bytes never match.
bool Matches83(std::string_view pattern, std::string_view name);

class DirSearch {
 public:
  virtual ~DirSearch() = default;
  // `pattern` is a DOS path whose last component is an 8.3 pattern. Returns the
  // first matching plain file's name as spelled on disk (no directories, no
  // dot-files, no names holding control bytes), in the byte order of the names in capitals (names
  // that differ only in case by their own bytes); empty when nothing matches or the directory
  // cannot be searched.
  virtual std::string MatchFirst(std::string_view pattern) = 0;
  // The next name of the last MatchFirst; empty when there is none.
  virtual std::string MatchNext() = 0;
};

}  // namespace taviron::platform
