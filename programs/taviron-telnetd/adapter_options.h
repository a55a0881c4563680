// The command line of taviron-telnetd and what it names.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "layers/telnet/caller_adaptations.h"

namespace taviron::telnetd {

struct AdapterOptions {
  std::string listen;                   // ADDRESS:PORT, empty to serve one call on stdin/stdout
  std::string web;                      // ADDRESS:PORT of the web page and its lines, or empty
  std::vector<std::string> webOrigins;  // other pages allowed to open a web line
  std::string startCommand;        // run by /bin/sh -c in the node before the door; may be empty
  std::vector<std::string> nodes;  // door directories, absolute, in the order given
  std::string door;                // the door's program
  int maxCalls = 0;                // calls --listen and --web serve at once; 0: twice the nodes
  int startLimitSeconds = 30;      // how long the start command may take
  telnet::CharsetChoice charset = telnet::CharsetChoice::Auto;  // the callers' terminals'
  std::string user;  // --listen becomes this user after binding; empty: stays
};

// Parses argv; nothing (and a message in `error`) for a wrong command line.
// `help` is set for --help and `version` for --version.
std::optional<AdapterOptions> ParseArguments(int argc, char** argv, std::string& error, bool& help,
                                             bool& version);

// Writes a line to the adapter's standard error (unless that is a socket, as
// under inetd, where it would reach the caller) and to the system log.
void Log(const std::string& line);
// The system log alone, for a line that standard output already carries.
void LogToSystemOnly(const std::string& line);

}  // namespace taviron::telnetd
