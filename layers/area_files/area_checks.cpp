// The rules an area list must keep so that the door reads it as written.
#include "layers/area_files/area_checks.h"

#include <cstdio>
#include <string>

namespace taviron::areas_file {
namespace {

// Judges areas and limits for what the door would misread and answers with the reason in words.
// AreaProblem takes one area and stops at the first rule it breaks, so a second fault shows only
// once the first is mended. The two list checks look at a whole list and give zero-based indexes
// with their reasons. Nothing is kept between calls and the input is never changed.
bool IsControl(unsigned char byte) {
  return byte < 0x20 || byte == 0x7F;
}

// Bytes from 0x80 up pass, since in code page 437 they are ordinary characters. The longest text
// put in hex is four characters, such as 0x1B, and its closing NUL.
std::optional<std::string> ControlProblem(std::string_view what, std::string_view text) {
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (!IsControl(byte)) continue;
    char hex[8];
    std::snprintf(hex, sizeof hex, "0x%02X", byte);
    return std::string(what) + " holds the control character " + hex +
           ", which would act on the caller's terminal";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> AreaProblem(const Area& area) {
  if (area.name.size() > kAreaNameField)
    return "the name is " + std::to_string(area.name.size()) +
           " characters long; the door reads at most 60";
  if (auto problem = ControlProblem("the name", area.name)) return problem;
  if (area.path.size() > kAreaPathField)
    return "the directory is " + std::to_string(area.path.size()) +
           " characters long; the door reads at most 79";
  if (auto problem = ControlProblem("the directory", area.path)) return problem;
  if (area.path.find('"') != std::string::npos) return "a DOS directory cannot hold '\"'";
  // The door drops one trailing backslash: "\" alone would be no directory.
  if (area.path.empty() || area.path == "\\") return "the directory is empty as the door reads it";
  // front() and back() need at least one character, so this test must stay after the one that
  // refuses an empty directory.
  if (area.path.front() == ' ' || area.path.back() == ' ')
    return "the directory begins or ends with a space, which the door drops";
  return std::nullopt;
}

std::vector<EntryProblem> AreaCountProblems(const std::vector<Area>& areas) {
  if (areas.size() <= kMaxAreas) return {};
  // The index counts from 0, so kMaxAreas points at the first area beyond the limit.
  return {{kMaxAreas, "more than 32767 areas; the door reads at most 32767"}};
}

std::vector<EntryProblem> LimitsOrderProblems(const std::vector<Limits>& limits) {
  std::vector<EntryProblem> problems;
  // Starts at the second entry, so a list of none or one has no problem.
  for (std::size_t i = 1; i < limits.size(); ++i) {
    const unsigned level = limits[i].level;
    const unsigned before = limits[i - 1].level;
    // Each level is held against its neighbour only: 10, 20, 20, 5 gives problems at indexes 2
    // (given twice) and 3 (below 20).
    if (level > before) continue;
    problems.push_back(
        {i, level == before
                ? "level " + std::to_string(level) + " is given twice; the door uses only the last"
                : "level " + std::to_string(level) + " is below level " + std::to_string(before) +
                      " before it; the door stops at the first level above the caller's, so "
                      "levels must rise"});
  }
  return problems;
}

}  // namespace taviron::areas_file
