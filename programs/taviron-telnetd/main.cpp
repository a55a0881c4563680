// taviron-telnetd: callers by telnet, one node per call. Without --listen it
// serves the one call on its standard input and output (inetd, systemd
// Accept=yes); with --listen it accepts calls itself.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "programs/taviron-telnetd/adapter_options.h"
#include "programs/taviron-telnetd/call.h"
#include "programs/taviron-telnetd/listener.h"

namespace {

constexpr char kUsage[] =
    "usage: taviron-telnetd [--listen ADDRESS:PORT [--max-calls N]] [--start COMMAND\n"
    "                       [--start-limit SECONDS]] [--charset utf-8|cp437|auto]\n"
    "                       NODE_DIR...\n";

}  // namespace

int main(int argc, char** argv) {
  std::string error;
  bool help = false;
  bool version = false;
  const auto options = taviron::telnetd::ParseArguments(argc, argv, error, help, version);
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (version) {
    std::printf("taviron-telnetd %s\n", TAVIRON_VERSION);
    return 0;
  }
  if (!options) {
    std::fprintf(stderr, "taviron-telnetd: %s\n%s", error.c_str(), kUsage);
    return 2;
  }
  if (::access(options->door.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "taviron-telnetd: no door to run at %s\n", options->door.c_str());
    return 1;
  }
  // A write to a connection the caller has closed fails with EPIPE instead
  // of ending the adapter.
  ::signal(SIGPIPE, SIG_IGN);
  if (!options->listen.empty()) return taviron::telnetd::ListenForCalls(*options);
  return taviron::telnetd::ServeCall(STDIN_FILENO, STDOUT_FILENO,
                                     taviron::telnetd::PeerAddress(STDIN_FILENO), *options);
}
