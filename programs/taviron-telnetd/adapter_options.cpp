// Parsing of the adapter's command line, the door's place, and its log lines.
#include "programs/taviron-telnetd/adapter_options.h"

#include <sys/stat.h>
#include <syslog.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "layers/command_line/command_line.h"
#include "layers/process/child_process.h"

namespace taviron::telnetd {

// Works in three steps: the shared parser splits the words by kRules, the loop turns each option
// into a field, and checks across the whole line follow, with defaults that depend on the nodes.
// Each refusal sets `error` and returns nothing.
std::optional<AdapterOptions> ParseArguments(int argc, char** argv, std::string& error, bool& help,
                                             bool& version) {
  namespace cl = taviron::command_line;
  static constexpr cl::OptionRule kRules[] = {{"listen", cl::Takes::Value},
                                              {"web", cl::Takes::Value},
                                              {"web-origin", cl::Takes::Value},
                                              {"start", cl::Takes::Value},
                                              {"max-calls", cl::Takes::Value},
                                              {"start-limit", cl::Takes::Value},
                                              {"user", cl::Takes::Value},
                                              {"charset", cl::Takes::Value},
                                              cl::kHelpOption,
                                              cl::kVersionOption};
  const auto line = cl::Parse(std::vector<std::string>(argv + 1, argv + argc), kRules, error);
  if (!line) return std::nullopt;
  help = line->Has("help");
  version = line->Has("version");
  AdapterOptions options;
  // Returned before the checks below, so --help works without a node directory; the options are
  // then plain defaults.
  if (help || version) return options;
  for (const cl::GivenOption& option : line->options) {
    if (option.name == "listen") {
      options.listen = option.value;
    } else if (option.name == "web") {
      options.web = option.value;
    } else if (option.name == "web-origin") {
      // The one option that adds up when repeated; for the others the last value wins.
      options.webOrigins.push_back(option.value);
    } else if (option.name == "start") {
      options.startCommand = option.value;
    } else if (option.name == "user") {
      options.user = option.value;
    } else if (option.name == "charset") {
      const std::optional<telnet::CharsetChoice> charset = telnet::CharsetNamed(option.value);
      if (!charset) {
        error = "--charset takes utf-8, cp437 or auto, not " + option.value;
        return std::nullopt;
      }
      options.charset = *charset;
    } else {
      // Takes what the branches above leave, which is max-calls and start-limit. A new option in
      // kRules needs its own branch, or it would be read as a number and stored as the start
      // limit. The upper bound keeps the cast to int in range.
      const std::optional<long> number = cl::WholeNumber(option.value, 1, 1'000'000);
      if (!number) {
        error = "--" + option.name + " wants a whole number from 1 up, not " + option.value;
        return std::nullopt;
      }
      (option.name == "max-calls" ? options.maxCalls : options.startLimitSeconds) =
          static_cast<int>(*number);
    }
  }
  for (const std::string& operand : line->operands) {
    std::error_code failed;
    // The error_code forms report a bad path through `error` instead of throwing.
    const std::filesystem::path node = std::filesystem::absolute(operand, failed);
    const std::filesystem::file_status status =
        failed ? std::filesystem::file_status() : std::filesystem::status(node, failed);
    if (failed || !std::filesystem::is_directory(status)) {
      error = "no such directory: " + operand +
              (failed ? " (" + failed.message() + ")" : " (not a directory)");
      return std::nullopt;
    }
    // Tidies the path by its text alone, without resolving links: /bbs/x/../node1 becomes
    // /bbs/node1.
    options.nodes.push_back(node.lexically_normal().string());
  }
  if (!options.user.empty() && options.listen.empty() && options.web.empty()) {
    // Under inetd or systemd the call comes as the user they were told.
    error =
        "--user is for --listen and --web; inetd and systemd start the adapter as the user "
        "they name";
    return std::nullopt;
  }
  if (options.nodes.empty()) {
    error = "no node directory given";
    return std::nullopt;
  }
  // Zero can't be given on the command line, so it means unset. Three nodes allow six calls; the
  // extra ones let ServeCall tell a caller that all nodes are busy.
  if (options.maxCalls == 0) options.maxCalls = 2 * static_cast<int>(options.nodes.size());
  options.door = process::ProgramBesideSelf("taviron");
  return options;
}

// The log is opened on first use, once per process. The line is passed as an argument to "%s", so
// a percent sign in it isn't taken as a format.
void LogToSystemOnly(const std::string& line) {
  static bool opened = false;
  if (!opened) {
    ::openlog("taviron-telnetd", LOG_PID, LOG_DAEMON);
    opened = true;
  }
  ::syslog(LOG_DAEMON | LOG_INFO, "%s", line.c_str());
}

void Log(const std::string& line) {
  LogToSystemOnly(line);
  struct stat info {};
  // A closed standard error makes fstat fail, and the line then goes to the system log alone.
  if (::fstat(STDERR_FILENO, &info) == 0 && !S_ISSOCK(info.st_mode)) {
    std::fprintf(stderr, "taviron-telnetd: %s\n", line.c_str());
  }
}

}  // namespace taviron::telnetd
