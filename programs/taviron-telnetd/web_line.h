// A caller's line on a WebSocket, carried to and from its call process over
// a socket pair: binary frames both ways, every byte as it is.
#pragma once

#include <poll.h>

#include <cstddef>
#include <list>
#include <string>
#include <vector>

#include "programs/taviron-telnetd/web_front.h"

struct lws;

namespace taviron::telnetd {

// Bytes per frame towards the browser, and the most taken from it at once.
inline constexpr std::size_t kWebLineChunk = 32 * 1024;
// The longest message the page may send (it sends keys and file pieces far
// smaller); a longer one ends the line.
inline constexpr std::size_t kWebLineMessageLimit = 256 * 1024;
// A line quiet this long is pinged; one that has answered nothing this long
// is cut, and its call hung up.
inline constexpr unsigned kWebLinePingSeconds = 3;
inline constexpr unsigned kWebLineHangUpSeconds = 8;

class WebLine {
 public:
  WebLine(lws* wsi, int callFd);
  ~WebLine();
  WebLine(const WebLine&) = delete;
  WebLine& operator=(const WebLine&) = delete;

  // Sends `text` and ends the line (no call was started for it).
  void Refuse(const std::string& text);
  // A piece of a message from the browser; false ends the line.
  bool FromCaller(const char* bytes, std::size_t size);
  // The WebSocket may take a frame; false ends the line.
  bool ToCaller();
  // Adds the call's end to the poll set when there is something to wait
  // for; true when it did.
  bool Watch(std::vector<pollfd>& watched) const;
  // What poll() reported for the call's end.
  void Serve(short revents);

 private:
  void CallEnded();
  // Takes the call's node mark off the front of what it sends.
  void TakeNodeMark();

  lws* wsi_;
  int fd_;
  std::string toCaller_;  // read from the call, not yet framed
  std::string toCall_;    // from the browser, not yet taken by the call
  std::string markPart_;  // the front of the call's bytes, until the mark is known
  std::string word_;      // a text frame for the page ("node N"), not yet sent
  bool markDone_ = false;
  bool callEnded_ = false;
  bool paused_ = false;  // the browser's side is not read while toCall_ waits
  std::size_t messageBytes_ = 0;
};

// Every open line.
class WebLines {
 public:
  // A WebSocket on /line is open: starts its call, or tells the caller why
  // not (every call taken, or no process for it).
  WebLine* Open(lws* wsi, const std::string& peer, const WebCalls& calls);
  // The WebSocket has closed: its call's end closes, so the call hangs up.
  void Close(WebLine* line);
  void CloseAll();
  std::size_t Count() const { return lines_.size(); }
  void Watch(std::vector<pollfd>& watched, std::vector<WebLine*>& order);

 private:
  std::list<WebLine> lines_;
};

}  // namespace taviron::telnetd
