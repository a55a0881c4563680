// The node check at the adapter's start.
#include "programs/taviron-telnetd/node_checks.h"

#include <string>
#include <vector>

#include "layers/node_check/node_check.h"

namespace taviron::telnetd {

int CheckNodesAtStart(const AdapterOptions& options) {
  // The adapter links COM1 for each call, and a start command may write the
  // caller files for each call.
  const node_check::CheckScope scope{.callerFilesPerCall = !options.startCommand.empty(),
                                     .comLinkedPerCall = true};
  int faulty = 0;
  for (std::size_t at = 0; at < options.nodes.size(); ++at) {
    const std::string node = "node " + std::to_string(at + 1) + ": ";
    const std::vector<node_check::Finding> findings =
        node_check::CheckNode(options.nodes[at], scope);
    std::size_t faults = 0;
    for (const node_check::Finding& finding : findings) {
      if (finding.ok) continue;
      Log(node + node_check::FindingLine(finding));
      ++faults;
    }
    const std::string& dir = options.nodes[at];
    Log(node + (faults == 0 ? "checked " + dir + ": nothing wrong"
                            : "checked " + dir + ": " + std::to_string(faults) +
                                  (faults == 1 ? " fault" : " faults") + " (taviron-check " + dir +
                                  " shows every check)"));
    if (faults != 0) ++faulty;
  }
  return faulty;
}

}  // namespace taviron::telnetd
