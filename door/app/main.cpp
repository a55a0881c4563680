// The door's program: one session on the Linux host, exit code 0 on every end.
// It reads no command-line arguments; --help and --version alone, which no
// BBS passes, are answered for the sysop at a shell.
#include <cstdio>
#include <string_view>

#include "door/app/door.h"
#include "layers/platform/clock.h"
#include "layers/platform/linux/linux_machine.h"

namespace {

constexpr char kHelp[] =
    "usage: taviron [--help|--version]\n"
    "The TAVIRON file-transfer door. A BBS starts it with no arguments in the\n"
    "door's directory, which holds TAVIRON.CFG; see taviron(8).\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--help") {
    std::fputs(kHelp, stdout);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("taviron %s\n", TAVIRON_VERSION);
    return 0;
  }
  auto machine = taviron::platform::linux_host::LinuxMachine::Create();
  // Another door holds this directory; the reason is logged.
  if (!machine) return 0;
  try {
    taviron::app::RunTaviron(machine->platform());
  } catch (const taviron::platform::HostSignalled&) {
    // The host asked the door to stop (a hang-up or a termination signal);
    // the runner has closed the line on the way out.
  } catch (...) {
    // Anything unforeseen still hands the line and the terminal back and
    // returns to the BBS with the door's only exit code.
    machine->platform().log.Write("Session ended: an unforeseen error");
  }
  machine->Shutdown();
  return 0;
}
