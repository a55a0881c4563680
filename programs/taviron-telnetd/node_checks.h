// The node check at the adapter's start: each node's door directory checked
// as taviron-check does, every fault logged after the node.
#pragma once

#include "programs/taviron-telnetd/adapter_options.h"

namespace taviron::telnetd {

// Logs what is wrong on each node; the number of nodes with a fault. Every
// node is served all the same: a caller on a node that fails still meets the
// door, whose own log line then names the fault again.
int CheckNodesAtStart(const AdapterOptions& options);

}  // namespace taviron::telnetd
