// The relay of one web line in the adapter's process. Each direction holds
// at most one piece: the call's end is not read while a frame for the
// browser waits, and the browser's side is paused while the call has not
// taken what came, so a slow side slows the other instead of filling memory.
#include "programs/taviron-telnetd/web_line.h"

#include <fcntl.h>
#include <libwebsockets.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string_view>

#include "programs/taviron-telnetd/adapter_options.h"
#include "programs/taviron-telnetd/call.h"

namespace taviron::telnetd {

// Relays bytes between a WebSocket and the socket of one call process. Bytes from the browser pass
// through FromCaller into toCall_ and leave through Serve; bytes from the call enter through Serve
// into toCaller_ and leave through ToCaller when the library reports the WebSocket writable. Watch
// derives the poll events from which of the two buffers is empty. CallEnded marks the end of the
// call, after which ToCaller sends what is left and then closes the WebSocket.
WebLine::WebLine(lws* wsi, int callFd) : wsi_(wsi), fd_(callFd) {}

WebLine::~WebLine() {
  if (fd_ >= 0) ::close(fd_);
}

void WebLine::Refuse(const std::string& text) {
  toCaller_ = text + "\r\n";
  CallEnded();
}

void WebLine::CallEnded() {
  callEnded_ = true;
  // A call may end before its mark is complete; the bytes held back for it still go out, ahead of
  // the newer text.
  if (!markDone_) toCaller_ = markPart_ + toCaller_;
  markDone_ = true;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  toCall_.clear();
  // The close itself happens in ToCaller, so a writable callback is needed even when there is no
  // text to send.
  lws_callback_on_writable(wsi_);
}

bool WebLine::FromCaller(const char* bytes, std::size_t size) {
  if (!lws_frame_is_binary(wsi_)) {
    lws_close_reason(wsi_, LWS_CLOSE_STATUS_UNACCEPTABLE_OPCODE, nullptr, 0);
    return false;
  }
  // Counts over all fragments of one message, so splitting it does not get round the limit;
  // exactly 262144 bytes still pass.
  messageBytes_ += size;
  if (messageBytes_ > kWebLineMessageLimit) {
    Log("web line: a message over " + std::to_string(kWebLineMessageLimit) + " bytes, cut");
    lws_close_reason(wsi_, LWS_CLOSE_STATUS_MESSAGE_TOO_LARGE, nullptr, 0);
    return false;
  }
  if (lws_is_final_fragment(wsi_)) messageBytes_ = 0;
  // Input after the end is dropped, but the line stays open so that the remaining text can reach
  // the browser.
  if (callEnded_) return true;
  toCall_.append(bytes, size);
  // Tries the socket at once instead of waiting for poll(); only what it does not take causes the
  // pause below.
  Serve(POLLOUT);
  if (!toCall_.empty() && !paused_) {
    paused_ = true;
    lws_rx_flow_control(wsi_, 0);
  }
  return true;
}

void WebLine::TakeNodeMark() {
  markPart_ += toCaller_;
  toCaller_.clear();
  const std::string_view mark = kNodeMark;
  // Compares only as many bytes as have come, since the mark may arrive split over several reads.
  const std::size_t shown = std::min(markPart_.size(), mark.size());
  const std::size_t end = markPart_.find('\n', mark.size());
  // A call that took no node says so in text, with no mark; and the mark
  // is short.
  const bool noMark = markPart_.compare(0, shown, mark, 0, shown) != 0 ||
                      (end == std::string::npos && markPart_.size() > 32);
  if (noMark) {
    markDone_ = true;
    // toCaller_ was emptied above, so the swap releases the held bytes unchanged and leaves
    // markPart_ empty.
    toCaller_.swap(markPart_);
    return;
  }
  if (end == std::string::npos) return;
  // If the mark is followed by "3" and a line feed, the page gets "node 3" as a text frame and the
  // bytes after the line feed stay terminal output.
  word_ = "node " + markPart_.substr(mark.size(), end - mark.size());
  toCaller_ = markPart_.substr(end + 1);
  markPart_.clear();
  markDone_ = true;
}

bool WebLine::ToCaller() {
  if (!word_.empty()) {
    // lws_write puts the frame header in the LWS_PRE bytes before the payload, so that room must
    // be part of the buffer.
    std::string frame(LWS_PRE, '\0');
    frame += word_;
    if (lws_write(wsi_, reinterpret_cast<unsigned char*>(frame.data()) + LWS_PRE, word_.size(),
                  LWS_WRITE_TEXT) < static_cast<int>(word_.size())) {
      return false;
    }
    word_.clear();
    // One frame is written per writable callback; this asks for the next, for waiting output or
    // the close.
    lws_callback_on_writable(wsi_);
    return true;
  }
  if (!toCaller_.empty()) {
    std::string frame(LWS_PRE, '\0');
    frame += toCaller_;
    const int put = lws_write(wsi_, reinterpret_cast<unsigned char*>(frame.data()) + LWS_PRE,
                              toCaller_.size(), LWS_WRITE_BINARY);
    if (put < static_cast<int>(toCaller_.size())) return false;
    // An empty toCaller_ makes Watch ask for POLLIN again, which resumes reading from the call.
    toCaller_.clear();
    // What the library could not send yet goes before the close.
    if (callEnded_) lws_callback_on_writable(wsi_);
    return true;
  }
  if (!callEnded_) return true;
  lws_close_reason(wsi_, LWS_CLOSE_STATUS_NORMAL, nullptr, 0);
  return false;
}

bool WebLine::Watch(std::vector<pollfd>& watched) const {
  if (fd_ < 0) return false;
  const short events =
      static_cast<short>((toCaller_.empty() ? POLLIN : 0) | (toCall_.empty() ? 0 : POLLOUT));
  // poll() reports a hang-up even with no events asked for, so a full toCaller_ with an empty
  // toCall_ would wake the loop again and again.
  if (events == 0) return false;
  watched.push_back({fd_, events, 0});
  return true;
}

void WebLine::Serve(short revents) {
  if (fd_ < 0) return;
  if ((revents & POLLOUT) != 0) {
    while (!toCall_.empty()) {
      const ssize_t put = ::send(fd_, toCall_.data(), toCall_.size(), MSG_NOSIGNAL);
      if (put > 0) {
        toCall_.erase(0, static_cast<std::size_t>(put));
      } else if (put < 0 && errno == EINTR) {
        continue;
      } else if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
        break;
      } else {
        CallEnded();
        return;
      }
    }
    // Reads from the browser resume only once everything held for the call is gone.
    if (toCall_.empty() && paused_) {
      paused_ = false;
      lws_rx_flow_control(wsi_, 1);
    }
  }
  if ((revents & (POLLHUP | POLLERR)) != 0 && (revents & POLLOUT) == 0) {
    // The call is gone: what the browser sends next has nowhere to go.
    toCall_.clear();
  }
  // A hang-up also leads to a read, because the call's last output may still be in the socket; a
  // read of 0 then ends the call.
  if ((revents & (POLLIN | POLLHUP | POLLERR)) != 0 && toCaller_.empty()) {
    char buffer[kWebLineChunk];
    const ssize_t got = ::read(fd_, buffer, sizeof buffer);
    if (got > 0) {
      toCaller_.assign(buffer, static_cast<std::size_t>(got));
      if (!markDone_) TakeNodeMark();
      lws_callback_on_writable(wsi_);
    } else if (got == 0 || (errno != EINTR && errno != EAGAIN && errno != EWOULDBLOCK)) {
      CallEnded();
    }
  }
}

WebLine* WebLines::Open(lws* wsi, const std::string& peer, const WebCalls& calls) {
  const std::string who = peer.empty() ? std::string("a caller") : peer;
  if (!calls.mayStart()) {
    Log("web call from " + who + ": over the calls served at once");
    // A refused line has no descriptor but is listed like the others, so it lives until its text
    // is sent and the WebSocket closes.
    lines_.emplace_back(wsi, -1).Refuse(kAllBusy);
    return &lines_.back();
  }
  int pair[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) {
    Log(std::string("web call from " + who + ": socketpair: ") + std::strerror(errno));
    lines_.emplace_back(wsi, -1).Refuse(kNodeUnavailable);
    return &lines_.back();
  }
  // The parent's copy of the call's end is closed right after the start; while it stayed open, the
  // exit of the call would not show as end of file here.
  const pid_t call = calls.start(pair[1], peer);
  ::close(pair[1]);
  if (call < 0) {
    ::close(pair[0]);
    lines_.emplace_back(wsi, -1).Refuse(kNodeUnavailable);
    return &lines_.back();
  }
  ::fcntl(pair[0], F_SETFL, ::fcntl(pair[0], F_GETFL) | O_NONBLOCK);
  lines_.emplace_back(wsi, pair[0]);
  return &lines_.back();
}

// Compares addresses, which works because elements of a std::list stay where they are while others
// come and go.
void WebLines::Close(WebLine* line) {
  lines_.remove_if([line](const WebLine& open) { return &open == line; });
}

void WebLines::CloseAll() {
  lines_.clear();
}

void WebLines::Watch(std::vector<pollfd>& watched, std::vector<WebLine*>& order) {
  for (WebLine& line : lines_) {
    // Each line adds at most one entry, so `order` gains its pointers in the same sequence as the
    // entries added to `watched`.
    if (line.Watch(watched)) order.push_back(&line);
  }
}

}  // namespace taviron::telnetd
