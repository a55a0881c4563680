// The bridge's command line:
//   taviron-bridge --dropfile PATH [--socket FD] [--telnet] DOOR_DIR
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace taviron::bridge {

struct BridgeOptions {
  std::string dropFile;
  std::optional<int> socketFd;
  bool telnet = false;
  std::string doorDir;
  bool help = false;
  bool version = false;
};

// Nothing, with `error` set, for a command line the bridge cannot run.
std::optional<BridgeOptions> ParseBridgeOptions(const std::vector<std::string>& args,
                                                std::string& error);

extern const char kBridgeUsage[];
extern const char kBridgeHelp[];

}  // namespace taviron::bridge
