// The doors this sysop can attach to: door directories with a live console
// socket under the searched directories, each with what its screen shows.
#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace taviron::console_client {

// The directories searched, from TAVIRON_CONSOLE_PATH (colon-separated) or
// the defaults: the current directory and /srv/bbs, where the guide puts
// the nodes (/srv/bbs/node1/door lies two levels down).
std::vector<std::string> SearchedDirectories();

// Lists every door under `roots` (each root and its subdirectories two
// levels down); the number of doors listed.
int ListDoors(const std::vector<std::string>& roots, std::ostream& out);

}  // namespace taviron::console_client
