// taviron-check: reads each node's TAVIRON.CFG as the door does and checks
// everything the door relies on there, one line per check with the Linux
// path, what is wrong and how to mend it.
#include <iostream>
#include <string>
#include <vector>

#include "layers/command_line/command_line.h"
#include "layers/node_check/node_check.h"

namespace {

// Turns the command line into a CheckScope, runs nc::CheckNode on each operand directory in the
// order given, and prints the findings on standard output as nc::FindingLine words them. One flag
// gathered over all the directories becomes the exit status, so a fault in the first directory
// does not stop the checks of the later ones.
constexpr char kProgram[] = "taviron-check";
constexpr char kUsage[] = "usage: taviron-check [--per-call] [--quiet] DOOR_DIR...\n";
constexpr char kHelp[] =
    "Checks each door directory as the door reads it: TAVIRON.CFG and its values, the\n"
    "caller files, FLSEARCH.BBS and LIMITS.BBS with each area's directory, the transfer\n"
    "program and its log, the work directory, the COM entry, the console socket's\n"
    "directory and the yell hours. See taviron-check(1).\n"
    "  --per-call    the caller files and the COM entry are made for each call\n"
    "                (taviron-telnetd --start, taviron-bridge): missing ones are no fault\n"
    "  --quiet       print only what is wrong\n"
    "  -h, --help    this text\n"
    "  --version     the program's version\n"
    "Exit status: 0 when all is well, 1 when something is wrong, 2 for a wrong\n"
    "command line.\n";

}  // namespace

int main(int argc, char** argv) {
  namespace cl = taviron::command_line;
  namespace nc = taviron::node_check;
  static constexpr cl::OptionRule kRules[] = {{"per-call", cl::Takes::Nothing},
                                              {"quiet", cl::Takes::Nothing},
                                              cl::kHelpOption,
                                              cl::kVersionOption};
  int status = 0;
  const auto line = cl::ReadCommandLine(argc, argv, kRules, {kProgram, kUsage, kHelp}, status);
  // No value means the run ends here, with the exit status that ReadCommandLine left in status.
  if (!line) return status;
  if (line->operands.empty()) return cl::RefuseCommandLine(kProgram, "no DOOR_DIR given", kUsage);
  const bool perCall = line->Has("per-call");
  // One option sets both fields: --per-call excuses the caller files and the COM entry together.
  const nc::CheckScope scope{.callerFilesPerCall = perCall, .comLinkedPerCall = perCall};
  bool allWell = true;
  for (const std::string& dir : line->operands) {
    const std::vector<nc::Finding> findings = nc::CheckNode(dir, scope);
    for (const nc::Finding& finding : findings) {
      // Quiet only hides the good findings; the verdict below is still taken from the full list.
      if (finding.ok && line->Has("quiet")) continue;
      std::cout << nc::FindingLine(finding) << "\n";
    }
    // Once false this stays false. The short circuit skips only the AllWell call, as this
    // directory has been checked and printed by then.
    allWell = allWell && nc::AllWell(findings);
  }
  return allWell ? 0 : 1;
}
