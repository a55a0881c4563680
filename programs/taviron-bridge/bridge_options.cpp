// Parses the bridge's command line; "--opt=value" and "--opt value" both work.
#include "programs/taviron-bridge/bridge_options.h"

#include "programs/taviron-bridge/drop_text.h"

namespace taviron::bridge {

const char kBridgeUsage[] =
    "usage: taviron-bridge --dropfile PATH [--socket FD] [--telnet [--charset utf-8|cp437|auto]]\n"
    "                      DOOR_DIR\n";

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
    } else if (arg == "--charset") {
      const auto name = takeValue();
      if (!name) return std::nullopt;
      const auto charset = telnet::CharsetNamed(*name);
      if (!charset) {
        error = "--charset takes utf-8, cp437 or auto, not \"" + *name + "\"";
        return std::nullopt;
      }
      options.charset = *charset;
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
  if (positional.size() != 1) {
    error = "one DOOR_DIR is needed";
    return std::nullopt;
  }
  options.doorDir = positional.front();
  return options;
}

}  // namespace taviron::bridge
