// The door's program: one session on the Linux host, exit code 0 on every end.
#include "door/app/door.h"
#include "layers/platform/clock.h"
#include "layers/platform/linux/linux_machine.h"

int main() {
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
