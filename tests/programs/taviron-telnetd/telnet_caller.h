// A caller's telnet terminal for the adapter's tests, built on libtelnet as
// a client: it answers the adapter's offers (or refuses them all), shows what
// the door sends on an emulated code page 437 screen, and answers ZMODEM
// transfers with lrzsz's rz and sz behind the telnet layer, so that every
// 0xFF of a transfer crosses the telnet stream both ways.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "programs/taviron-caller/zmodem_watch.h"
#include "tests/support/e2e/vterm_screen.h"

struct telnet_t;
union telnet_event_t;

namespace taviron::telnetd_test {

class TelnetCaller {
 public:
  enum class Options { Agree, RefuseAll };
  // A terminal that names itself when asked (and agrees to what Agree
  // agrees to); a UTF-8 one shows UTF-8 and answers the adapter's queries
  // (the cursor's position), as an xterm does, without homing on a clear.
  struct Terminal {
    std::string type;
    bool utf8 = false;
  };
  using Limit = std::chrono::milliseconds;
  static constexpr Limit kPatience{20000};

  // Connects to 127.0.0.1:port, or takes `socket` (already connected).
  explicit TelnetCaller(int port, Options options = Options::Agree);
  TelnetCaller(int socket, bool adopt, Options options);
  TelnetCaller(int port, const Terminal& terminal);
  ~TelnetCaller();
  TelnetCaller(const TelnetCaller&) = delete;
  TelnetCaller& operator=(const TelnetCaller&) = delete;

  void ReceiveInto(const std::filesystem::path& directory) { downloads_ = directory; }
  void OfferUploads(std::vector<std::filesystem::path> files) { uploads_ = std::move(files); }

  // Keys as typed; in text mode Enter goes out as CR NUL, as NVT wants.
  // All of them in one write, as a paste sends them.
  void Type(std::string_view keys);
  // Types at a person's pace: each key but Enter waits for its echo.
  bool TypesSlowly(std::string_view keys);
  // Hangs up: the connection closes (a running rz or sz is killed).
  void HangUp();

  // Pumps until `done` holds; false when `limit` passes first.
  bool WaitUntil(const std::function<bool()>& done, Limit limit = kPatience);
  bool WaitFor(std::string_view text, Limit limit = kPatience);
  // Until the adapter has closed the connection.
  bool WaitForClose(Limit limit = kPatience);

  const e2e::VtermScreen& Screen() const { return screen_; }
  // The door's bytes after telnet (commands taken out, IAC IAC as one 0xFF).
  const std::string& Received() const { return received_; }
  // Every byte the adapter sent, telnet commands included.
  const std::string& Wire() const { return wire_; }
  bool Closed() const { return closed_; }
  int RunsEnded() const { return runsEnded_; }
  const std::vector<int>& RunExitCodes() const { return exitCodes_; }
  bool PeerActive() const { return peer_ > 0; }
  pid_t PeerPid() const { return peer_; }
  std::size_t PeerBytes() const { return peerBytes_; }
  // Whether the adapter agreed to each direction of binary.
  bool ServerSendsBinary() const { return serverBinary_; }
  bool SendsBinary() const { return clientBinary_; }

  void Pump(int waitMs);

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void FromDoor(std::string_view bytes);
  void StartPeer(bool download);
  void PumpPeer();
  void Flush();

  int socket_ = -1;
  telnet_t* telnet_ = nullptr;
  bool closed_ = false;
  std::string out_;
  std::string wire_;
  std::string received_;
  std::string terminalType_;  // empty: TTYPE refused
  bool answersQueries_ = false;
  e2e::VtermScreen screen_;
  taviron::caller::ZmodemWatch zmodem_;
  std::filesystem::path downloads_;
  std::vector<std::filesystem::path> uploads_;
  pid_t peer_ = -1;
  int peerSocket_ = -1;
  bool peerClosed_ = false;
  std::string toPeer_;
  std::size_t peerBytes_ = 0;
  int runsEnded_ = 0;
  std::vector<int> exitCodes_;
  bool serverBinary_ = false;
  bool clientBinary_ = false;
};

}  // namespace taviron::telnetd_test
