// Full pages on the line: the area list and the locator, each beside a
// replay of the same bytes written at once.
#pragma once

#include <filesystem>
#include <string>

namespace taviron::bench {

// Replaces the sample's FLSEARCH.BBS under `dir` with 40 open areas over the
// sample's directories, then times `runs` pages of each screen.
int ScreenPages(const std::string& door, const std::filesystem::path& dir, int runs);

}  // namespace taviron::bench
