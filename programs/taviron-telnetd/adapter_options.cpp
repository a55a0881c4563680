// Parsing of the adapter's command line, the door's place, and its log lines.
#include "programs/taviron-telnetd/adapter_options.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <charconv>
#include <cstdio>
#include <filesystem>
#include <string_view>

#include "layers/process/child_process.h"

namespace taviron::telnetd {

namespace {

std::optional<int> PositiveNumber(const std::string& text) {
  int number = 0;
  const auto [end, failed] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (failed != std::errc() || end != text.data() + text.size() || number < 1) return std::nullopt;
  return number;
}

}  // namespace

std::optional<AdapterOptions> ParseArguments(int argc, char** argv, std::string& error, bool& help,
                                             bool& version) {
  AdapterOptions options;
  help = false;
  version = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string_view name = arg;
    std::optional<std::string> value;
    if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
      name = arg.substr(0, equals);
      value = std::string(arg.substr(equals + 1));
    }
    const bool takesValue = name == "--listen" || name == "--start" || name == "--max-calls" ||
                            name == "--start-limit" || name == "--charset";
    if (!optionsEnded && takesValue) {
      if (!value && i + 1 >= argc) {
        error = std::string(name) + " needs a value";
        return std::nullopt;
      }
      if (!value) value = argv[++i];
      if (name == "--listen") {
        options.listen = *value;
      } else if (name == "--start") {
        options.startCommand = *value;
      } else if (name == "--charset") {
        const std::optional<telnet::CharsetChoice> charset = telnet::CharsetNamed(*value);
        if (!charset) {
          error = "--charset takes utf-8, cp437 or auto, not " + *value;
          return std::nullopt;
        }
        options.charset = *charset;
      } else {
        const std::optional<int> number = PositiveNumber(*value);
        if (!number) {
          error = std::string(name) + " wants a whole number from 1 up, not " + *value;
          return std::nullopt;
        }
        (name == "--max-calls" ? options.maxCalls : options.startLimitSeconds) = *number;
      }
    } else if (!optionsEnded && arg == "--help") {
      help = true;
      return options;
    } else if (!optionsEnded && arg == "--version") {
      version = true;
      return options;
    } else if (!optionsEnded && arg == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && arg.starts_with("-")) {
      error = "unknown option " + std::string(arg);
      return std::nullopt;
    } else {
      std::error_code failed;
      const std::filesystem::path node = std::filesystem::absolute(std::string(arg), failed);
      if (failed || !std::filesystem::is_directory(node)) {
        error = "no such directory: " + std::string(arg);
        return std::nullopt;
      }
      options.nodes.push_back(node.lexically_normal().string());
    }
  }
  if (options.nodes.empty()) {
    error = "no node directory given";
    return std::nullopt;
  }
  if (options.maxCalls == 0) options.maxCalls = 2 * static_cast<int>(options.nodes.size());
  options.door = process::ProgramBesideSelf("taviron");
  return options;
}

void Log(const std::string& line) {
  static bool opened = false;
  if (!opened) {
    ::openlog("taviron-telnetd", LOG_PID, LOG_DAEMON);
    opened = true;
  }
  ::syslog(LOG_DAEMON | LOG_INFO, "%s", line.c_str());
  struct stat info {};
  if (::fstat(STDERR_FILENO, &info) == 0 && !S_ISSOCK(info.st_mode)) {
    std::fprintf(stderr, "taviron-telnetd: %s\n", line.c_str());
  }
}

}  // namespace taviron::telnetd
