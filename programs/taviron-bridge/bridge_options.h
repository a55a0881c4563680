// The bridge's command line:
//   taviron-bridge --dropfile PATH [--socket FD] [--telnet [--charset C]] DOOR_DIR
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "layers/telnet/caller_adaptations.h"

namespace taviron::bridge {

struct BridgeOptions {
  std::string dropFile;
  std::optional<int> socketFd;
  bool telnet = false;
  telnet::CharsetChoice charset = telnet::CharsetChoice::Auto;  // with --telnet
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
