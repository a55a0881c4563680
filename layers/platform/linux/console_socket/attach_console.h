// The sysop's console of a door that has no terminal of its own: the local
// screen offered on a Unix socket in the door's working directory, for
// taviron-console to attach to. Only the door's own user may connect (mode
// 0600 and the peer's credentials); one sysop holds it at a time and another
// may take it over. Nobody attached: nothing is rendered. A slow sysop gets
// the latest screen, never a backlog, and nothing it does blocks the door.
#pragma once

#include <memory>
#include <string>

#include "layers/platform/beeper.h"
#include "layers/platform/linux/clock/linux_clock.h"
#include "layers/platform/linux/terminal/terminal.h"

namespace taviron::platform::linux_host {

class AttachConsole final : public TerminalConsole, public Beeper, public WaitActivity {
 public:
  // Offers the console on console_protocol::kSocketName in the current
  // directory, replacing a stale socket left by a door that died. Nothing,
  // with the reason in `why`, when the directory is writable by others,
  // another door serves the socket, or the socket cannot be made.
  static std::unique_ptr<AttachConsole> Open(std::string& why);
  ~AttachConsole() override;

  // ScreenView: remembers the model and sends what changed to the attached
  // sysop, if any.
  void Present(const ScreenModel& model) override;
  void Suspend() override {}
  void Resume() override {}
  // Keyboard: keys typed at the attached taviron-console.
  std::string ReadKey() override;
  bool KeyWaiting() override;
  // Keys come through the activity below, not through a descriptor.
  int InputDescriptor() const override { return -1; }
  // Sends the last screen and the end of the session to the attached sysop
  // (waiting a short while at most), then removes the socket.
  void Shutdown() override;
  // Beeper: the attached sysop's terminal rings.
  void Beep() override;
  // WaitActivity: the socket and its connections, served inside the waits.
  int Descriptor() const override;
  void Serve() override;

 private:
  struct State;
  explicit AttachConsole(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace taviron::platform::linux_host
