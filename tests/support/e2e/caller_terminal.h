// The caller's end of the door's modem line: a pseudo-terminal pair whose
// device end is linked as COM1 in the door's directory. What the door sends
// is kept byte for byte and shown on an emulated caller's screen; ZMODEM
// transfers are answered by lrzsz's rz and sz, as a caller's terminal
// program would, without the protocol's bytes reaching the screen.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "programs/taviron-caller/zmodem_watch.h"
#include "tests/support/e2e/vterm_screen.h"

namespace taviron::e2e {

struct PeerRun {
  bool download;  // rz receiving from the door, else sz sending to it
  int exitCode;
};

// The far end of a terminal that a program was started on (forkpty), when
// that terminal is itself the caller's line; or the caller's end of a
// socket pair (written with MSG_NOSIGNAL, so a closed far end raises no
// SIGPIPE).
struct AdoptedTerminal {
  int master;
};

class CallerTerminal {
 public:
  explicit CallerTerminal(const std::filesystem::path& deviceLink);
  // Works on a duplicate of `terminal.master`; no device link is made.
  explicit CallerTerminal(AdoptedTerminal terminal);
  ~CallerTerminal();
  CallerTerminal(const CallerTerminal&) = delete;
  CallerTerminal& operator=(const CallerTerminal&) = delete;

  // Files the door sends are received into `directory`.
  void ReceiveInto(const std::filesystem::path& directory) { downloads_ = directory; }
  // Sent when the door next waits for uploads; with none, that wait is
  // cancelled at once.
  void OfferUploads(std::vector<std::filesystem::path> files) { uploads_ = std::move(files); }

  void Type(std::string_view keys);
  // Moves whatever is ready without blocking; the descriptors to wait on.
  void Pump();
  std::vector<int> Descriptors() const;

  const VtermScreen& Screen() const { return screen_; }
  // Every byte the door sent, ZMODEM included.
  const std::string& Received() const { return received_; }
  const std::vector<PeerRun>& Runs() const { return runs_; }
  bool PeerActive() const { return peer_ > 0; }

 private:
  void FromLine(std::string_view bytes);
  void StartPeer(bool download);
  void PumpPeer();

  int master_ = -1;
  bool isSocket_ = false;
  int slave_ = -1;  // held so the line stays up while the door closes and reopens it
  std::filesystem::path link_;
  VtermScreen screen_{VtermScreen::Encoding::Cp437};
  std::string received_;
  taviron::caller::ZmodemWatch zmodem_;
  std::filesystem::path downloads_;
  std::vector<std::filesystem::path> uploads_;
  std::vector<PeerRun> runs_;
  pid_t peer_ = -1;
  bool peerDownloads_ = false;
  bool peerClosed_ = false;
  int peerSocket_ = -1;
  std::string toPeer_;
  std::string toLine_;
};

}  // namespace taviron::e2e
