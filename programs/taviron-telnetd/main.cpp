// taviron-telnetd: callers by telnet, one node per call. Without --listen it
// serves the one call on its standard input and output (inetd, systemd
// Accept=yes); with --listen it accepts calls itself, and with --web it
// serves callers with a browser.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "layers/command_line/command_line.h"
#include "programs/taviron-telnetd/adapter_options.h"
#include "programs/taviron-telnetd/call.h"
#include "programs/taviron-telnetd/listener.h"

namespace {

constexpr char kProgram[] = "taviron-telnetd";
constexpr char kUsage[] =
    "usage: taviron-telnetd [--listen ADDRESS:PORT] [--web ADDRESS:PORT [--web-origin ORIGIN]...]\n"
    "                       [--max-calls N] [--user USER] [--start COMMAND [--start-limit "
    "SECONDS]]\n"
    "                       [--charset utf-8|cp437|auto] NODE_DIR...\n";
constexpr char kHelp[] =
    "Serves callers by telnet, each call on the first free node of NODE_DIR...\n"
    "(door directories). Without --listen it serves the one call on its standard\n"
    "input and output, as inetd and systemd's Accept=yes hand it over.\n"
    "  --listen ADDRESS:PORT  accept calls itself on ADDRESS:PORT\n"
    "  --web ADDRESS:PORT     serve the door's web page and its callers on ADDRESS:PORT\n"
    "  --web-origin ORIGIN    let a page on ORIGIN (scheme://host[:port], * for any)\n"
    "                         open a line besides the page's own host\n"
    "  --max-calls N          calls served at once under --listen and --web (twice\n"
    "                         the nodes)\n"
    "  --user USER            become USER once --listen and --web have bound their ports\n"
    "  --start COMMAND        run COMMAND by /bin/sh -c in the node before the door\n"
    "  --start-limit SECONDS  how long COMMAND may take (30)\n"
    "  --charset C            the callers' character set: utf-8, cp437 or auto\n"
    "                         (auto: by the terminal's type and its cursor)\n"
    "  -h, --help             this text\n"
    "  --version              the program's version\n";

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  bool help = false;
  bool version = false;
  const auto options = taviron::telnetd::ParseArguments(argc, argv, error, help, version);
  if (const auto answer = taviron::command_line::AnswerCommonOptions(
          {kProgram, kUsage, kHelp}, help, version, options.has_value(), error))
    return *answer;
  if (::access(options->door.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "taviron-telnetd: no door to run at %s\n", options->door.c_str());
    return 1;
  }
  // A write to a connection the caller has closed fails with EPIPE instead
  // of ending the adapter.
  ::signal(SIGPIPE, SIG_IGN);
  if (!options->listen.empty() || !options->web.empty())
    return taviron::telnetd::ListenForCalls(*options);
  return taviron::telnetd::ServeCall(STDIN_FILENO, STDOUT_FILENO,
                                     taviron::telnetd::PeerAddress(STDIN_FILENO), *options);
}
