// DOS-style 8.3 name matching shared by every directory search.
//
// A name splits at its last "." into a name part and an extension; a name or a
// pattern without "." has an empty extension. Each part of the pattern is
// matched against the same part of the name, "*" standing for any run of
// characters (empty included) and every other character for itself, letters
// in either case. So "*.*" matches every name, with or without an extension,
// as it does on DOS, while "*" or "readme" match only names without one. Names
// longer than 8.3 match by the same rule. Names starting with "." are hidden
// files on the host and never match, nor do names holding control bytes: no
// DOS name holds one, and a host name may (an upload's name comes from a
// caller), while the door prints the names it finds to callers' terminals,
// where ESC and CR would act.
#include "layers/platform/dir_search.h"

#include <algorithm>
#include <cstddef>

#include "layers/platform/ascii_case.h"

namespace taviron::platform {

namespace {

// Glob match with "*" only. Backtracks to the last star, which keeps the work
// linear in practice and bounded by the product of the lengths.
bool MatchPart(std::string_view pattern, std::string_view text) {
  std::size_t p = 0;
  std::size_t t = 0;
  std::size_t starAt = std::string_view::npos;
  std::size_t resumeAt = 0;
  while (t < text.size()) {
    if (p < pattern.size() && pattern[p] == '*') {
      starAt = p++;
      resumeAt = t;
    } else if (p < pattern.size() && FoldedAscii(pattern[p]) == FoldedAscii(text[t])) {
      ++p;
      ++t;
    } else if (starAt != std::string_view::npos) {
      p = starAt + 1;
      t = ++resumeAt;
    } else {
      return false;
    }
  }
  while (p < pattern.size() && pattern[p] == '*') ++p;
  return p == pattern.size();
}

struct Parts {
  std::string_view base;
  std::string_view extension;
};

Parts Split(std::string_view name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string_view::npos) return {name, {}};
  return {name.substr(0, dot), name.substr(dot + 1)};
}

}  // namespace

bool Matches83(std::string_view pattern, std::string_view name) {
  if (name.empty() || name.front() == '.') return false;
  const auto control = [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7F;
  };
  if (std::any_of(name.begin(), name.end(), control)) return false;
  const Parts wanted = Split(pattern);
  const Parts given = Split(name);
  return MatchPart(wanted.base, given.base) && MatchPart(wanted.extension, given.extension);
}

}  // namespace taviron::platform
