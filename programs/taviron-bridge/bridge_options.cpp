// Parses the bridge's command line; "--opt=value" and "--opt value" both work.
#include "programs/taviron-bridge/bridge_options.h"

#include "programs/taviron-bridge/drop_text.h"

namespace taviron::bridge {

namespace {

// HOST:PORT into its parts, the port a number from 1 to 65535.
bool SplitHostPort(const std::string& text, std::string& host, std::string& port) {
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  host = text.substr(0, colon);
  port = text.substr(colon + 1);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  const auto number = Number(port, 65535);
  return !host.empty() && number && *number > 0 && platform::Trim(port, kBlanks) == port;
}

}  // namespace

const char kBridgeUsage[] =
    "usage: taviron-bridge --dropfile PATH [--socket FD | --connect HOST:PORT] [--telnet]\n"
    "                      [--host-ratios] DOOR_DIR\n";

std::optional<BridgeOptions> ParseBridgeOptions(const std::vector<std::string>& args,
                                                std::string& error) {
  BridgeOptions options;
  std::vector<std::string> positional;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string arg = args[i];
    std::optional<std::string> value;
    if (arg.rfind("--", 0) == 0) {
      const auto equals = arg.find('=');
      if (equals != std::string::npos) {
        value = arg.substr(equals + 1);
        arg.resize(equals);
      }
    }
    const auto takeValue = [&]() -> std::optional<std::string> {
      if (value) return value;
      if (i + 1 < args.size()) return args[++i];
      error = arg + " needs a value";
      return std::nullopt;
    };
    if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--telnet") {
      options.telnet = true;
    } else if (arg == "--host-ratios") {
      options.hostRatios = true;
    } else if (arg == "--connect") {
      const auto text = takeValue();
      if (!text) return std::nullopt;
      if (!SplitHostPort(*text, options.connectHost, options.connectPort)) {
        error = "--connect takes HOST:PORT with a port from 1 to 65535, not \"" + *text + "\"";
        return std::nullopt;
      }
    } else if (arg == "--dropfile") {
      const auto path = takeValue();
      if (!path) return std::nullopt;
      options.dropFile = *path;
    } else if (arg == "--socket") {
      const auto text = takeValue();
      if (!text) return std::nullopt;
      const auto fd = Number(*text, 65535);
      if (!fd || platform::Trim(*text, kBlanks) != *text) {
        error = "--socket takes a descriptor number, not \"" + *text + "\"";
        return std::nullopt;
      }
      options.socketFd = static_cast<int>(*fd);
    } else if (arg.rfind("--", 0) == 0) {
      error = "unknown option " + arg;
      return std::nullopt;
    } else {
      positional.push_back(arg);
    }
  }
  if (options.help || options.version) return options;
  if (options.dropFile.empty()) {
    error = "--dropfile PATH is missing";
    return std::nullopt;
  }
  if (options.socketFd && !options.connectHost.empty()) {
    error = "--socket and --connect both name the caller's line; give one";
    return std::nullopt;
  }
  if (positional.size() != 1) {
    error = "one DOOR_DIR is needed";
    return std::nullopt;
  }
  options.doorDir = positional.front();
  return options;
}

}  // namespace taviron::bridge
