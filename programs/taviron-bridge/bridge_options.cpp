// Parses the bridge's command line with the shared reader.
#include "programs/taviron-bridge/bridge_options.h"

#include "layers/command_line/command_line.h"

namespace taviron::bridge {

namespace {

// HOST:PORT into its parts, the port a number from 1 to 65535.
bool SplitHostPort(const std::string& text, std::string& host, std::string& port) {
  // The last colon is the separator, as an IPv6 address has colons of its own: "[::1]:2323" splits
  // into "[::1]" and "2323".
  const std::size_t colon = text.rfind(':');
  if (colon == std::string::npos) return false;
  host = text.substr(0, colon);
  port = text.substr(colon + 1);
  // Turns "[::1]" into "::1". The size test keeps a lone bracket from being taken as a pair, and
  // "[]" leaves an empty host, which is refused below.
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
    host = host.substr(1, host.size() - 2);
  }
  // The port is checked as a number but handed on as text. Both outputs are already set when this
  // returns false, so the caller must not use them then.
  return !host.empty() && command_line::WholeNumber(port, 1, 65535).has_value();
}

}  // namespace

// A const array at namespace scope is private to its source file by default; the extern
// declarations in the header, included above, are what let other files link to this text and the
// next.
const char kBridgeUsage[] =
    "usage: taviron-bridge --dropfile PATH [--socket FD | --connect HOST:PORT]\n"
    "                      [--telnet [--charset utf-8|cp437|auto]] [--host-ratios] DOOR_DIR\n";

const char kBridgeHelp[] =
    "Runs the door in DOOR_DIR for a BBS host: reads the host's drop file, writes the\n"
    "door's EXITINFO.BBS and DORINFO<node>.DEF, runs the door on the caller's line\n"
    "and writes back what the host reads.\n"
    "  --dropfile PATH    the host's drop file: DOOR.SYS, DOOR32.SYS or DORINFOn.DEF\n"
    "  --socket FD        the caller's socket, a descriptor the host passes\n"
    "  --connect HOST:PORT  connect to the port the host offers for the caller's line\n"
    "                     (ENiGMA's io: socket, {srvPort}); not with --socket\n"
    "  --telnet           speak telnet on the socket (the host does not)\n"
    "  --charset C        with --telnet, the caller's utf-8, cp437 or auto (auto)\n"
    "  --host-ratios      the host's limits decide what the caller may download, not\n"
    "                     the door's ratios (hosts that keep no upload counters)\n"
    "  -h, --help         this text\n"
    "  --version          the program's version\n";

std::optional<BridgeOptions> ParseBridgeOptions(const std::vector<std::string>& args,
                                                std::string& error) {
  namespace cl = taviron::command_line;
  static constexpr cl::OptionRule kRules[] = {{"dropfile", cl::Takes::Value},
                                              {"socket", cl::Takes::Value},
                                              {"connect", cl::Takes::Value},
                                              {"host-ratios", cl::Takes::Nothing},
                                              {"telnet", cl::Takes::Nothing},
                                              {"charset", cl::Takes::Value},
                                              cl::kHelpOption,
                                              cl::kVersionOption};
  const auto line = cl::Parse(args, kRules, error);
  if (!line) return std::nullopt;
  BridgeOptions options;
  options.help = line->Has("help");
  options.version = line->Has("version");
  // Returned before the checks below, so that --help works without a drop file or DOOR_DIR. The
  // caller must therefore look at `help` and `version` before it relies on any other field.
  if (options.help || options.version) return options;
  for (const cl::GivenOption& option : line->options) {
    if (option.name == "telnet") {
      options.telnet = true;
    } else if (option.name == "charset") {
      // Without this option the charset keeps its default of Auto.
      const auto charset = telnet::CharsetNamed(option.value);
      if (!charset) {
        error = "--charset takes utf-8, cp437 or auto, not \"" + option.value + "\"";
        return std::nullopt;
      }
      options.charset = *charset;
    } else if (option.name == "host-ratios") {
      options.hostRatios = true;
    } else if (option.name == "connect") {
      if (!SplitHostPort(option.value, options.connectHost, options.connectPort)) {
        error =
            "--connect takes HOST:PORT with a port from 1 to 65535, not \"" + option.value + "\"";
        return std::nullopt;
      }
    } else if (option.name == "dropfile") {
      options.dropFile = option.value;
    } else if (option.name == "socket") {
      // Descriptor 0 is allowed, so `socketFd` is an optional and 0 does not mean "not given". The
      // upper bound also keeps the cast to int below from overflowing.
      const auto fd = cl::WholeNumber(option.value, 0, 65535);
      if (!fd) {
        error = "--socket takes a descriptor number, not \"" + option.value + "\"";
        return std::nullopt;
      }
      options.socketFd = static_cast<int>(*fd);
    }
  }
  // An empty value is refused in the same way as an option that was not given.
  if (options.dropFile.empty()) {
    error = "--dropfile PATH is missing";
    return std::nullopt;
  }
  // A non-empty host is enough to show that --connect was given, because SplitHostPort refuses an
  // empty one. Giving neither option is accepted: `socketFd` then stays unset and `connectHost`
  // empty.
  if (options.socketFd && !options.connectHost.empty()) {
    error = "--socket and --connect both name the caller's line; give one";
    return std::nullopt;
  }
  // Refuses extra operands as well as none, so that a stray word is not silently dropped.
  if (line->operands.size() != 1) {
    error = "one DOOR_DIR is needed";
    return std::nullopt;
  }
  options.doorDir = line->operands.front();
  return options;
}

}  // namespace taviron::bridge
