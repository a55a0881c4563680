// The web front on libwebsockets with a libuv loop of its own, driven from
// the adapter's poll(): poll() waits on libuv's one descriptor (which stands
// for every connection libwebsockets holds) with libuv's next timer as its
// limit, beside the listening socket, which the adapter accepts itself and
// hands to libwebsockets, and the socket pair of each line. Debian builds
// libwebsockets without its external poll callbacks, so libuv is the way in.
#include "programs/taviron-telnetd/web_front.h"

#include <libwebsockets.h>
#include <sys/socket.h>
#include <unistd.h>
#include <uv.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "programs/taviron-telnetd/adapter_options.h"
#include "programs/taviron-telnetd/call.h"
#include "programs/taviron-telnetd/listener_socket.h"
#include "programs/taviron-telnetd/origin_check.h"
#include "programs/taviron-telnetd/web_line.h"
#include "programs/taviron-telnetd/web_page.h"

namespace taviron::telnetd {

namespace {

// Names the protocol and is also the origin of the "/" mount; that match is what brings page
// requests to Callback.
constexpr char kProtocol[] = "taviron";
constexpr std::size_t kPageChunk = 16 * 1024;

// What libwebsockets keeps per connection (zeroed by it): the line of a
// WebSocket, or how far the page has been sent on a plain request.
struct PerConnection {
  // Belongs to State's `lines`; null until the WebSocket is established and again once it has
  // closed.
  WebLine* line;
  std::size_t pageSent;
  bool sendingPage;
};

int Callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t len);

void LogFromLibrary(int level, const char* line) {
  std::string text = line;
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  Log(std::string(level == LLL_ERR ? "web error: " : "web: ") + text);
}

// The value of a request header, empty when it is absent or cannot be copied. The copy needs room
// for a closing NUL, which is cut off again afterwards.
std::string Header(lws* wsi, lws_token_indexes token) {
  const int length = lws_hdr_total_length(wsi, token);
  if (length <= 0) return {};
  std::string value(static_cast<std::size_t>(length) + 1, '\0');
  if (lws_hdr_copy(wsi, value.data(), length + 1, token) < 0) return {};
  value.resize(static_cast<std::size_t>(length));
  return value;
}

}  // namespace

// The library keeps pointers into this object (the loop, protocols, mounts, retry policy and user
// pointer), so it lives on the heap at one address and must outlast the context.
struct WebFront::State {
  WebSettings settings;
  WebCalls calls;
  uv_loop_t loop{};
  bool loopOpen = false;
  lws_context* context = nullptr;
  lws_vhost* vhost = nullptr;
  int listener = -1;
  std::string page;
  std::string assets;
  // The second entry stays zero and ends the list for the library.
  lws_protocols protocols[2]{};
  lws_http_mount pageMount{};
  lws_http_mount assetMount{};
  lws_retry_bo_t retry{};
  WebLines lines;
  std::vector<WebLine*> watchedLines;  // in the order Prepare put them
  // What the last Prepare did, so that Handle counts the poll entries as they were laid out.
  bool listenerWatched = false;
};

namespace {

// Answers a plain request with headers only; the body follows from SendPage when the connection
// can be written. A return other than 0 makes the library close the connection.
int ServePage(lws* wsi, WebFront::State& state, PerConnection& connection) {
  const std::string uri = Header(wsi, WSI_TOKEN_GET_URI);
  // There is no GET path when the request used another method.
  if (uri.empty()) {
    if (lws_return_http_status(wsi, HTTP_STATUS_METHOD_NOT_ALLOWED, nullptr)) return -1;
    // Non-zero from the library means the connection is not kept for a further request, so it is
    // closed.
    return lws_http_transaction_completed(wsi) ? -1 : 0;
  }
  if (uri != "/" && uri != "/index.html") {
    if (lws_return_http_status(wsi, HTTP_STATUS_NOT_FOUND, nullptr)) return -1;
    return lws_http_transaction_completed(wsi) ? -1 : 0;
  }
  // The library needs LWS_PRE bytes of its own in front of what is written.
  unsigned char buffer[LWS_PRE + 1024];
  unsigned char* at = buffer + LWS_PRE;
  unsigned char* end = buffer + sizeof buffer - 1;
  // Browsers must ask again before reusing the page, while the files under /page may be kept for
  // an hour.
  static constexpr char kNoCache[] = "no-cache";
  static constexpr char kNoSniff[] = "nosniff";
  if (lws_add_http_common_headers(wsi, HTTP_STATUS_OK, "text/html; charset=utf-8",
                                  state.page.size(), &at, end) ||
      lws_add_http_header_by_name(wsi, reinterpret_cast<const unsigned char*>("cache-control:"),
                                  reinterpret_cast<const unsigned char*>(kNoCache),
                                  sizeof kNoCache - 1, &at, end) ||
      lws_add_http_header_by_name(
          wsi, reinterpret_cast<const unsigned char*>("x-content-type-options:"),
          reinterpret_cast<const unsigned char*>(kNoSniff), sizeof kNoSniff - 1, &at, end) ||
      lws_finalize_write_http_header(wsi, buffer + LWS_PRE, &at, end)) {
    return 1;
  }
  // Set anew for each request, since one connection may ask for the page more than once.
  connection.sendingPage = true;
  connection.pageSent = 0;
  lws_callback_on_writable(wsi);
  return 0;
}

// Sends one chunk per writable callback and asks for the next, so a slow reader does not hold up
// the loop. A page of 40000 bytes goes out as 16384, 16384 and 7232.
int SendPage(lws* wsi, WebFront::State& state, PerConnection& connection) {
  if (!connection.sendingPage) return 0;
  const std::size_t left = state.page.size() - connection.pageSent;
  const std::size_t size = std::min(left, kPageChunk);
  std::string buffer(LWS_PRE + size, '\0');
  std::memcpy(buffer.data() + LWS_PRE, state.page.data() + connection.pageSent, size);
  const bool last = size == left;
  // The final flag marks the end of the body; anything but a full write ends the connection.
  if (lws_write(wsi, reinterpret_cast<unsigned char*>(buffer.data()) + LWS_PRE, size,
                last ? LWS_WRITE_HTTP_FINAL : LWS_WRITE_HTTP) != static_cast<int>(size)) {
    return 1;
  }
  connection.pageSent += size;
  if (!last) {
    lws_callback_on_writable(wsi);
    return 0;
  }
  connection.sendingPage = false;
  return lws_http_transaction_completed(wsi) ? -1 : 0;
}

// Every event of the library arrives here. Some come without a connection, with `user` null, so
// `connection` may be used only in cases that have one.
int Callback(lws* wsi, lws_callback_reasons reason, void* user, void* in, std::size_t len) {
  auto* state = static_cast<WebFront::State*>(lws_context_user(lws_get_context(wsi)));
  auto* connection = static_cast<PerConnection*>(user);
  switch (reason) {
    case LWS_CALLBACK_HTTP:
      return ServePage(wsi, *state, *connection);
    case LWS_CALLBACK_HTTP_WRITEABLE:
      return SendPage(wsi, *state, *connection);
    // Comes before the upgrade is answered: a refusal here means that no line is opened and no
    // call started.
    case LWS_CALLBACK_FILTER_PROTOCOL_CONNECTION: {
      const std::string uri = Header(wsi, WSI_TOKEN_GET_URI);
      const std::string origin = Header(wsi, WSI_TOKEN_ORIGIN);
      const std::string host = Header(wsi, WSI_TOKEN_HOST);
      if (uri != "/line") return 1;
      if (!OriginAllowed(origin, host, state->settings.origins)) {
        Log("web line refused: origin " + origin + " is not " + host);
        return 1;
      }
      return 0;
    }
    case LWS_CALLBACK_ESTABLISHED:
      connection->line = state->lines.Open(wsi, PeerAddress(lws_get_socket_fd(wsi)), state->calls);
      return 0;
    case LWS_CALLBACK_RECEIVE:
      // Without a line there is no call to carry bytes for, so the connection is ended.
      if (connection->line == nullptr) return -1;
      return connection->line->FromCaller(static_cast<const char*>(in), len) ? 0 : -1;
    case LWS_CALLBACK_SERVER_WRITEABLE:
      if (connection->line == nullptr) return -1;
      return connection->line->ToCaller() ? 0 : -1;
    case LWS_CALLBACK_CLOSED:
      if (connection->line != nullptr) state->lines.Close(connection->line);
      // Cleared so that a later callback cannot reach a line already closed.
      connection->line = nullptr;
      return 0;
    default:
      return lws_callback_http_dummy(wsi, reason, user, in, len);
  }
}

// A missing file and an empty one both give an empty string, which Open takes as no page.
std::string ReadFile(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << file.rdbuf();
  return file ? bytes.str() : std::string();
}

}  // namespace

// Takes the page, the listening socket, the loop and the library context in that order; a failure
// gives back what was taken before it and returns null with a logged reason.
std::unique_ptr<WebFront> WebFront::Open(const WebSettings& settings, WebCalls calls,
                                         std::string& shown) {
  auto state = std::make_unique<State>();
  state->settings = settings;
  state->calls = std::move(calls);
  // Read once: a changed index.html shows only after a restart, unlike the files under /page,
  // which the library reads from disk.
  const std::string page = ReadFile(settings.root + "/index.html");
  if (page.empty()) {
    Log("--web: no page at " + settings.root + "/index.html");
    return nullptr;
  }
  state->page = WithTitle(page, settings.bbsName);
  state->assets = settings.root + "/page";
  state->listener = OpenListeningSocket(settings.address, "--web", shown);
  if (state->listener < 0) return nullptr;
  if (uv_loop_init(&state->loop) != 0) {
    Log("--web: no event loop");
    ::close(state->listener);
    return nullptr;
  }
  state->loopOpen = true;

  lws_set_log_level(LLL_ERR | LLL_WARN, LogFromLibrary);
  state->protocols[0] = {kProtocol, Callback, sizeof(PerConnection), kWebLineChunk, 0, nullptr, 0};
  // The longest matching mount wins, so "/page/..." is served from files and any other path goes
  // to Callback. The length 5 is that of "/page" and must change with it.
  state->assetMount.mountpoint = "/page";
  state->assetMount.mountpoint_len = 5;
  state->assetMount.origin = state->assets.c_str();
  state->assetMount.origin_protocol = LWSMPRO_FILE;
  state->assetMount.cache_max_age = 3600;
  state->assetMount.cache_reusable = 1;
  state->assetMount.cache_revalidate = 1;
  state->pageMount.mount_next = &state->assetMount;
  state->pageMount.mountpoint = "/";
  state->pageMount.mountpoint_len = 1;
  state->pageMount.origin = kProtocol;
  state->pageMount.origin_protocol = LWSMPRO_CALLBACK;
  state->pageMount.protocol = kProtocol;
  // A peer that answers nothing for this long after a ping is cut, and
  // its call hung up.
  state->retry.secs_since_valid_ping = kWebLinePingSeconds;
  state->retry.secs_since_valid_hangup = kWebLineHangUpSeconds;

  lws_context_creation_info info{};
  void* loops[1] = {&state->loop};
  // The library opens no port of its own; connections reach it only through Handle.
  info.port = CONTEXT_PORT_NO_LISTEN_SERVER;
  info.protocols = state->protocols;
  info.mounts = &state->pageMount;
  info.options = LWS_SERVER_OPTION_LIBUV;
  // With a loop handed in, the library runs on it but does not close it; that stays with the
  // destructor.
  info.foreign_loops = loops;
  info.retry_and_idle_policy = &state->retry;
  info.user = state.get();
  info.max_http_header_data = 4096;
  info.timeout_secs = 20;
  state->context = lws_create_context(&info);
  if (state->context == nullptr) {
    Log("--web: libwebsockets did not start");
    ::close(state->listener);
    uv_loop_close(&state->loop);
    return nullptr;
  }
  // The name the library gives the virtual host it makes with the context; Handle needs it to hand
  // over connections.
  state->vhost = lws_get_vhost_by_name(state->context, "default");
  return std::unique_ptr<WebFront>(new WebFront(std::move(state)));
}

WebFront::WebFront(std::unique_ptr<State> state) : state_(std::move(state)) {}

WebFront::~WebFront() {
  StopAccepting();
  // The library closes every connection (each line's close ends its call's
  // end); its handles close on the loop, which a bounded number of turns
  // lets go. A line the library did not report closed goes last.
  lws_context_destroy(state_->context);
  // Closing the loop fails with UV_EBUSY while handles are open, and each turn runs their close
  // callbacks. The limit keeps a stuck handle from holding up the exit for good.
  for (int turn = 0; turn < 1000 && uv_loop_close(&state_->loop) == UV_EBUSY; ++turn) {
    uv_run(&state_->loop, UV_RUN_NOWAIT);
  }
  state_->lines.CloseAll();
}

// The adapter calls this on each pass while it is ending, and the destructor once more; the -1
// keeps a descriptor from being closed twice.
void WebFront::StopAccepting() {
  if (state_->listener >= 0) ::close(state_->listener);
  state_->listener = -1;
}

std::size_t WebFront::OpenLines() const {
  return state_->lines.Count();
}

// Appends the listener if open, then libuv's descriptor, then the lines. Handle relies on this
// order.
int WebFront::Prepare(std::vector<pollfd>& watched) {
  // Runs what is due first, since its callbacks may open or close lines and move the next timer;
  // only then are the lines and the timeout read.
  uv_run(&state_->loop, UV_RUN_NOWAIT);
  state_->listenerWatched = state_->listener >= 0;
  if (state_->listenerWatched) watched.push_back({state_->listener, POLLIN, 0});
  watched.push_back({uv_backend_fd(&state_->loop), POLLIN, 0});
  state_->watchedLines.clear();
  state_->lines.Watch(watched, state_->watchedLines);
  // Milliseconds until libuv's next timer, or -1 to wait without a limit.
  return uv_loop_alive(&state_->loop) ? uv_backend_timeout(&state_->loop) : -1;
}

// `first` must be the size of `watched` before Prepare added to it. With `first` 2 and a listener,
// the listener is entry 2, libuv 3, and the lines start at 4.
void WebFront::Handle(const std::vector<pollfd>& watched, std::size_t first) {
  std::size_t at = first;
  if (state_->listenerWatched) {
    if ((watched[at].revents & POLLIN) != 0) {
      // One connection per pass; others still waiting keep the listener readable, so the next
      // poll() returns at once.
      const int connection = ::accept4(state_->listener, nullptr, nullptr, SOCK_CLOEXEC);
      if (connection >= 0 && lws_adopt_socket_vhost(state_->vhost, connection) == nullptr) {
        Log("web: a connection could not be taken");
      }
    }
    ++at;
  }
  ++at;  // libuv's descriptor: served by the next Prepare
  // Entries and lines are matched by position alone, so `watched` must not be reordered between
  // Prepare and here.
  for (WebLine* line : state_->watchedLines) line->Serve(watched[at++].revents);
}

}  // namespace taviron::telnetd
