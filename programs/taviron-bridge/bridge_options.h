// The bridge's command line:
//   taviron-bridge --dropfile PATH [--socket FD | --connect HOST:PORT]
//                  [--telnet [--charset C]] [--host-ratios] DOOR_DIR
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "layers/telnet/caller_adaptations.h"

namespace taviron::bridge {

struct BridgeOptions {
  std::string dropFile;
  std::optional<int> socketFd;
  // HOST:PORT of a host that offers the caller's line as a port to connect
  // to, split into its two parts (brackets of an IPv6 address dropped).
  std::string connectHost;
  std::string connectPort;
  bool telnet = false;
  telnet::CharsetChoice charset = telnet::CharsetChoice::Auto;  // with --telnet
  // The host's limits decide what the caller may download, not the door's
  // ratio rules: for hosts that keep no upload counters for the door.
  bool hostRatios = false;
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
