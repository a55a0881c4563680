// Parsing of the adapter's command line, the door's place, and its log lines.
#include "programs/taviron-telnetd/adapter_options.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string_view>

namespace taviron::telnetd {

std::optional<AdapterOptions> ParseArguments(int argc, char** argv, std::string& error, bool& help,
                                             bool& version) {
  AdapterOptions options;
  help = false;
  version = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (!optionsEnded && (arg == "--listen" || arg == "--start")) {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs a value";
        return std::nullopt;
      }
      (arg == "--listen" ? options.listen : options.startCommand) = argv[++i];
    } else if (!optionsEnded && arg.starts_with("--listen=")) {
      options.listen = arg.substr(9);
    } else if (!optionsEnded && arg.starts_with("--start=")) {
      options.startCommand = arg.substr(8);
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
  options.door = DoorBesideSelf();
  return options;
}

std::string DoorBesideSelf() {
  std::error_code failed;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", failed);
  if (failed) return "taviron";
  return (self.parent_path() / "taviron").string();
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
