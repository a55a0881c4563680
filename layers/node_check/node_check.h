// The check of a node's door directory that taviron-check prints and that
// taviron-telnetd runs on each node at start: TAVIRON.CFG read as the door
// reads it, every DOS path resolved through the directory's drive links, and
// one finding per thing the door relies on, with the Linux path it looked
// at, what is wrong and how to mend it.
#pragma once

#include <string>
#include <vector>

namespace taviron::node_check {

struct Finding {
  bool ok = true;
  std::string path;  // the Linux path looked at
  std::string what;  // what was found, or what is wrong
  std::string mend;  // how to mend it; empty when all is well
};

// What is made for each call rather than kept in the directory: a missing
// one of these is no fault.
struct CheckScope {
  // EXITINFO.BBS and the drop file are written for each call (a host, the
  // bridge, or the adapter's start command).
  bool callerFilesPerCall = false;
  // The COM1 entry is linked to the caller's line for each call (the
  // adapter, the bridge).
  bool comLinkedPerCall = false;
};

// Every finding for the door directory `doorDir`, in a fixed order. Without
// a TAVIRON.CFG of nine values only that finding is given.
std::vector<Finding> CheckNode(const std::string& doorDir, const CheckScope& scope);

// True when no finding is a fault.
bool AllWell(const std::vector<Finding>& findings);

// "ok    PATH: WHAT" or "FAIL  PATH: WHAT; MEND", without a line end.
std::string FindingLine(const Finding& finding);

}  // namespace taviron::node_check
