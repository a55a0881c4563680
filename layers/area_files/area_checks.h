// The rules an area list must keep so that the door reads it as written:
// shared by the areas writer, which refuses what breaks them, and the node
// check, which reports it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "layers/area_files/area_records.h"

namespace taviron::areas_file {

// Why the door would misread an area, or why its text form cannot hold it.
std::optional<std::string> AreaProblem(const Area& area);

// Problems of the list as a whole: the index of the entry each one is about.
struct EntryProblem {
  std::size_t index = 0;
  std::string reason;
};
std::vector<EntryProblem> AreaCountProblems(const std::vector<Area>& areas);
std::vector<EntryProblem> LimitsOrderProblems(const std::vector<Limits>& limits);

}  // namespace taviron::areas_file
