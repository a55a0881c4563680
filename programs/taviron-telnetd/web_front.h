// --web: the page and the callers' lines over WebSocket, on libwebsockets,
// served from the listening adapter's own poll loop. Each line is carried
// to a call process of its own over a socket pair, so that a web call runs
// exactly as a telnet call does (node, start command, door, hang-up); only
// the telnet layer is left out.
#pragma once

#include <poll.h>
#include <sys/types.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace taviron::telnetd {

struct WebSettings {
  std::string address;               // ADDRESS:PORT
  std::string root;                  // the built page's folder
  std::string bbsName;               // the page's title
  std::vector<std::string> origins;  // pages elsewhere allowed to open a line
};

struct WebCalls {
  // Whether another call may start now (the call cap).
  std::function<bool()> mayStart;
  // Starts a call on `callEnd` (the call's end of its socket pair) for a
  // caller at `peer`; its process id, or -1.
  std::function<pid_t(int callEnd, const std::string& peer)> start;
};

class WebFront {
 public:
  // Opens the listening socket and the library; nothing, with a logged
  // reason, when either fails. `shown` is the address taken.
  static std::unique_ptr<WebFront> Open(const WebSettings& settings, WebCalls calls,
                                        std::string& shown);
  ~WebFront();
  WebFront(const WebFront&) = delete;
  WebFront& operator=(const WebFront&) = delete;

  // Runs what the library has due, then appends the descriptors to wait on
  // and returns how long poll() may wait (-1: no limit).
  int Prepare(std::vector<pollfd>& watched);
  // Handles what poll() reported in the entries from `first` on (the ones
  // Prepare appended).
  void Handle(const std::vector<pollfd>& watched, std::size_t first);
  // No more new connections: the listening socket closes.
  void StopAccepting();
  // Lines still open.
  std::size_t OpenLines() const;

  struct State;

 private:
  explicit WebFront(std::unique_ptr<State> state);
  std::unique_ptr<State> state_;
};

}  // namespace taviron::telnetd
