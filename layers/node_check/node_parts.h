// What the parts of the node check share: the node's directory, its
// resolver and configuration, and the list the findings go to.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "layers/node_check/door_config.h"
#include "layers/node_check/node_check.h"
#include "layers/platform/dos_path.h"

namespace taviron::node_check {

// The values of TAVIRON.CFG, 0-based.
enum ConfigValue : std::size_t {
  kBbsName = 0,
  kSystemDir = 2,
  kWorkDir = 3,
  kTransferDir = 4,
  kTransferLog = 5,
  kNodeNumber = 6,
  kYellStart = 7,
  kYellEnd = 8,
};

struct NodeContext {
  std::string doorDir;  // absolute
  platform::DosPathResolver resolver;
  ConfigValues values;
  std::vector<int> lines;  // the file's line of each value, 1-based
  CheckScope scope;
  std::vector<Finding>& findings;

  void Good(std::string path, std::string what) const {
    findings.push_back({true, std::move(path), std::move(what), {}});
  }
  void Bad(std::string path, std::string what, std::string mend) const {
    findings.push_back({false, std::move(path), std::move(what), std::move(mend)});
  }
  // A directory value as the door joins file names to it.
  std::string DosDir(ConfigValue value) const { return WithoutTrailingBackslash(values[value]); }
  // The Linux path of a file in a directory value.
  std::string FileIn(ConfigValue value, const std::string& name) const {
    return resolver.Resolve(DosDir(value) + "\\" + name);
  }
  // "line 3 of TAVIRON.CFG (C:\BBS\)", for the mends.
  std::string Where(ConfigValue value) const {
    return "line " + std::to_string(lines[value]) + " of TAVIRON.CFG (" + values[value] + ")";
  }
};

// The whole file, up to `limit` bytes; nothing with `why` when it cannot be
// read.
std::optional<std::string> ReadFileBytes(const std::string& path, std::size_t limit,
                                         std::string& why);

// Why the door's user may not use `path` as `mode` asks (access(2) modes),
// or nothing when it may.
std::optional<std::string> AccessDenied(const std::string& path, int mode);

void CheckCallerFiles(const NodeContext& node);
void CheckAreaFiles(const NodeContext& node);

}  // namespace taviron::node_check
