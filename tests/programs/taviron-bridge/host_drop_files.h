// The drop files as the hosts write them, shared by the bridge's tests: each
// host's DOOR.SYS as a list of lines, and the joining of lines with the line
// end a host uses.
#pragma once

#include <string>
#include <vector>

namespace taviron::bridge_test {

// Lines joined with `end` after each.
std::string Lines(const std::vector<std::string>& lines, const std::string& end);

// DOOR.SYS as Synchronet writes it (52 lines): flags as letters on line 23,
// 0 today on line 30, the credits on line 31.
std::vector<std::string> SynchronetDoorSys();
// DOOR.SYS as WWIV 5 writes it: conference numbers on line 23, no daily limit.
std::vector<std::string> WwivDoorSys();
// DOOR.SYS as ENiGMA writes it: CR LF, a daily limit of 999999.
std::vector<std::string> EnigmaDoorSys();
// The 31-line DOOR.SYS of the older hosts, a local caller.
std::vector<std::string> LocalDoorSys31();

}  // namespace taviron::bridge_test
