// The attach console: the door's local screen and keyboard for a sysop's
// taviron-console on the door's console socket. One connection holds the
// console; one more may wait (it was told who holds it and may take over).
// Every socket is non-blocking; each connection has at most one frame queued
// at a time, so a slow reader gets the latest screen once it catches up.
#include "layers/platform/linux/console_socket/attach_console.h"

#include <poll.h>
#include <sys/epoll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <deque>
#include <memory>

#include "layers/console_protocol/console_protocol.h"
#include "layers/console_protocol/screen_frame.h"
#include "layers/platform/linux/console_socket/console_socket.h"

namespace taviron::platform::linux_host {

namespace cp = console_protocol;

namespace {

// Connections that may wait beside the holder.
constexpr std::size_t kMaxWaiting = 4;
// Keys typed ahead of the door, as the PC's keyboard buffer holds a few.
constexpr std::size_t kMaxKeys = 64;
// Room in a connection's queue for beeps and byes beside a frame.
constexpr std::size_t kMaxQueued = 2 * cp::kFullFrameSize;
// Reads per connection and pass, so a flooding peer cannot hold the door.
constexpr int kReadsPerPass = 8;
// The kernel's queue to a peer: a few frames, not a backlog of them.
constexpr int kSendBuffer = 8192;
// How long the end of the session and a takeover wait for a slow peer.
constexpr auto kFarewellWait = std::chrono::milliseconds(300);
constexpr auto kNoWait = std::chrono::milliseconds(0);
constexpr const char* kBadInput = "The door did not understand that.";

cp::ScreenState StateOf(const ScreenModel& model) {
  cp::ScreenState state;
  const Page& page = model.Displayed();
  for (std::size_t index = 0; index < page.size(); ++index) {
    state.cells[index] = cp::FrameCell{
        page[index].character, cp::Attribute(page[index].foreground, page[index].background)};
  }
  state.cursorRow = std::clamp(model.CursorRow(), 1, cp::kRows);
  // The cursor rests just past column 80 after a print that filled the
  // row; the terminal shows it on column 80, as the local console does.
  state.cursorColumn = std::clamp(model.CursorColumn(), 1, cp::kColumns);
  state.cursorVisible = model.CursorVisible();
  state.shapeStart = model.CursorShapeStart() & 31;
  state.shapeEnd = model.CursorShapeEnd() & 31;
  return state;
}

struct Peer {
  int fd = -1;
  std::string out;
  cp::MessageReader reader;
  std::string name;
  // The screen last sent, made at the first frame: an idle door with
  // nobody attached keeps no copy of its screen per connection.
  std::unique_ptr<cp::ScreenState> sent;
  bool attached = false;
  std::uint64_t since = 0;  // order of connection
  bool registered = false;  // in the epoll set
  bool wantsWrite = false;  // with EPOLLOUT
};

}  // namespace

struct AttachConsole::State {
  ConsoleSocket socket;
  int epoll = -1;
  Peer holder;
  // Connections not holding the console: said nothing yet, or were told who
  // holds it. The oldest makes room for a newer one.
  std::array<Peer, kMaxWaiting> waiting;
  std::deque<std::string> keys;
  const ScreenModel* model = nullptr;
  std::uint64_t stateGeneration = 0;
  std::unique_ptr<cp::ScreenState> state;  // made when first asked for
  bool ended = false;
  std::uint64_t connections = 0;

  ~State() {
    Drop(holder);
    for (Peer& peer : waiting) Drop(peer);
    if (epoll >= 0) ::close(epoll);
  }

  void Watch(Peer& peer) {
    const bool wantsWrite = !peer.out.empty();
    if (peer.registered && wantsWrite == peer.wantsWrite) return;
    epoll_event event{};
    event.events = EPOLLIN | (wantsWrite ? static_cast<unsigned>(EPOLLOUT) : 0u);
    event.data.fd = peer.fd;
    ::epoll_ctl(epoll, peer.registered ? EPOLL_CTL_MOD : EPOLL_CTL_ADD, peer.fd, &event);
    peer.registered = true;
    peer.wantsWrite = wantsWrite;
  }

  void Drop(Peer& peer) {
    if (peer.fd >= 0) {
      if (epoll >= 0) ::epoll_ctl(epoll, EPOLL_CTL_DEL, peer.fd, nullptr);
      ::close(peer.fd);
    }
    peer = Peer{};
  }

  // Writes what the peer can take now; false when the peer has gone.
  bool Flush(Peer& peer) {
    while (!peer.out.empty()) {
      const ssize_t count =
          ::send(peer.fd, peer.out.data(), peer.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
      if (count <= 0) {
        Drop(peer);
        return false;
      }
      peer.out.erase(0, static_cast<std::size_t>(count));
    }
    Watch(peer);
    return true;
  }

  // Waits a short while for the peer to take what is queued.
  void FlushWithin(Peer& peer, std::chrono::steady_clock::time_point deadline) {
    while (peer.fd >= 0 && Flush(peer) && !peer.out.empty()) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) return;
      pollfd writable{peer.fd, POLLOUT, 0};
      if (::poll(&writable, 1, static_cast<int>(left.count())) < 0 && errno != EINTR) return;
    }
  }

  // Says goodbye and closes, waiting at most `wait` for the peer to read.
  void Farewell(Peer& peer, cp::ByeReason reason, const std::string& text,
                std::chrono::milliseconds wait) {
    if (peer.fd < 0) return;
    peer.out += cp::EncodeBye(cp::Bye{reason, text});
    FlushWithin(peer, std::chrono::steady_clock::now() + wait);
    Drop(peer);
  }

  const cp::ScreenState& Latest() {
    if (!state) {
      state = std::make_unique<cp::ScreenState>();
      if (model != nullptr) stateGeneration = model->Generation() + 1;
    }
    if (model != nullptr && model->Generation() != stateGeneration) {
      *state = StateOf(*model);
      stateGeneration = model->Generation();
    }
    return *state;
  }

  // Queues the screen as it stands when the peer's queue is empty, or when
  // the first frame follows the greeting.
  void SendScreen(Peer& peer) {
    if (peer.fd < 0 || model == nullptr || (peer.sent && !peer.out.empty())) return;
    const cp::ScreenState& latest = Latest();
    const std::string frame = cp::EncodeFrame(peer.sent.get(), latest);
    if (frame.empty()) return;
    peer.out += cp::Frame(cp::Type::Screen, frame);
    if (!peer.sent) peer.sent = std::make_unique<cp::ScreenState>();
    *peer.sent = latest;
  }

  void Greet(Peer& peer, const cp::Hello& hello) {
    if (hello.version != cp::kVersion) {
      Farewell(peer, cp::ByeReason::WrongVersion, "This door speaks console protocol version 1.",
               kNoWait);
      return;
    }
    peer.name = hello.name.empty() ? "a sysop" : hello.name;
    if ((hello.flags & cp::kHelloPeek) != 0) {
      peer.out += cp::EncodeWelcome(cp::Welcome{cp::kVersion, cp::WelcomeState::Peek, holder.name});
      SendScreen(peer);
      Farewell(peer, cp::ByeReason::Detached, "", kNoWait);
      return;
    }
    if (holder.fd >= 0 && (hello.flags & cp::kHelloTakeOver) == 0) {
      peer.out += cp::EncodeWelcome(cp::Welcome{cp::kVersion, cp::WelcomeState::Busy, holder.name});
      Flush(peer);
      return;
    }
    if (holder.fd >= 0) {
      Farewell(holder, cp::ByeReason::TakenOver, "Taken over by " + peer.name + ".", kFarewellWait);
    }
    holder = std::move(peer);
    peer = Peer{};
    holder.attached = true;
    holder.out += cp::EncodeWelcome(cp::Welcome{cp::kVersion, cp::WelcomeState::Attached, ""});
    SendScreen(holder);
    Flush(holder);
  }

  // One message from a peer; false when it was not one this peer may send.
  bool Handle(Peer& peer, const cp::Message& message) {
    if (!peer.attached) {
      if (message.type != cp::Type::Hello) return false;
      const auto hello = cp::DecodeHello(message.payload);
      if (!hello) return false;
      Greet(peer, *hello);
      return true;
    }
    if (message.type == cp::Type::Detach && message.payload.empty()) {
      Farewell(peer, cp::ByeReason::Detached, "Detached; the door runs on.", kNoWait);
      return true;
    }
    if (message.type != cp::Type::Keys) return false;
    const auto typed = cp::DecodeKeys(message.payload);
    if (!typed) return false;
    for (const std::string& key : *typed) {
      if (keys.size() < kMaxKeys) keys.push_back(key);
    }
    return true;
  }

  // Handles the whole messages the peer has sent; false when it is gone or
  // has moved (a greeting made it the holder).
  bool Drain(Peer& peer) {
    const int fd = peer.fd;
    while (peer.fd == fd) {
      const auto message = peer.reader.Next();
      if (!message) break;
      if (!Handle(peer, *message)) Farewell(peer, cp::ByeReason::BadInput, kBadInput, kNoWait);
    }
    if (peer.fd == fd && peer.reader.Failed()) {
      Farewell(peer, cp::ByeReason::BadInput, kBadInput, kNoWait);
    }
    return peer.fd == fd && fd >= 0;
  }

  void Read(Peer& peer) {
    for (int pass = 0; Drain(peer) && pass < kReadsPerPass; ++pass) {
      char bytes[4096];
      const ssize_t count = ::recv(peer.fd, bytes, sizeof bytes, MSG_DONTWAIT);
      if (count < 0 && errno == EINTR) continue;
      if (count < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
      if (count <= 0) {
        Drop(peer);
        return;
      }
      peer.reader.Feed(std::string_view(bytes, static_cast<std::size_t>(count)));
    }
  }

  void Serve() {
    if (ended) return;
    for (int fd = socket.Accept(); fd >= 0; fd = socket.Accept()) {
      Peer* slot = &waiting[0];
      for (Peer& peer : waiting) {
        if (peer.fd < 0 || peer.since < slot->since) slot = &peer;
        if (slot->fd < 0) break;
      }
      Drop(*slot);
      const int buffer = kSendBuffer;
      ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
      slot->fd = fd;
      slot->since = ++connections;
      Watch(*slot);
    }
    for (Peer& peer : waiting) {
      if (peer.fd >= 0) Read(peer);
    }
    if (holder.fd >= 0) Read(holder);
    if (holder.fd >= 0 && Flush(holder)) {
      SendScreen(holder);
      Flush(holder);
    }
    for (Peer& peer : waiting) {
      if (peer.fd >= 0) Flush(peer);
    }
  }

  bool Ready() const {
    pollfd ready{epoll, POLLIN, 0};
    return ::poll(&ready, 1, 0) > 0 && (ready.revents & POLLIN) != 0;
  }
};

std::unique_ptr<AttachConsole> AttachConsole::Open(std::string& why) {
  auto state = std::make_unique<State>();
  if (!state->socket.Open(std::string(cp::kSocketName), why)) return nullptr;
  state->epoll = ::epoll_create1(EPOLL_CLOEXEC);
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = state->socket.Descriptor();
  if (state->epoll < 0 ||
      ::epoll_ctl(state->epoll, EPOLL_CTL_ADD, state->socket.Descriptor(), &event) != 0) {
    why = "no epoll";
    return nullptr;
  }
  return std::unique_ptr<AttachConsole>(new AttachConsole(std::move(state)));
}

AttachConsole::AttachConsole(std::unique_ptr<State> state) : state_(std::move(state)) {}

AttachConsole::~AttachConsole() {
  Shutdown();
}

void AttachConsole::Present(const ScreenModel& model) {
  state_->model = &model;
  // Nobody attached: nothing is rendered.
  if (state_->ended || state_->holder.fd < 0) return;
  if (state_->Flush(state_->holder)) {
    state_->SendScreen(state_->holder);
    state_->Flush(state_->holder);
  }
}

std::string AttachConsole::ReadKey() {
  if (state_->Ready()) Serve();
  if (state_->keys.empty()) return {};
  std::string key = std::move(state_->keys.front());
  state_->keys.pop_front();
  return key;
}

bool AttachConsole::KeyWaiting() {
  if (state_->Ready()) Serve();
  return !state_->keys.empty();
}

void AttachConsole::Shutdown() {
  State& state = *state_;
  if (state.ended) return;
  state.ended = true;
  if (state.holder.fd >= 0) {
    // The last screen whole, then the goodbye, within one short wait.
    const auto deadline = std::chrono::steady_clock::now() + kFarewellWait;
    state.FlushWithin(state.holder, deadline);
    state.SendScreen(state.holder);
    state.holder.out +=
        cp::EncodeBye(cp::Bye{cp::ByeReason::SessionEnded, "The session has ended."});
    state.FlushWithin(state.holder, deadline);
  }
  state.Drop(state.holder);
  for (Peer& peer : state.waiting) state.Drop(peer);
  state.socket.Close();
}

void AttachConsole::Beep() {
  Peer& holder = state_->holder;
  if (state_->ended || holder.fd < 0 || holder.out.size() > kMaxQueued) return;
  holder.out += cp::Frame(cp::Type::Beep, "");
  state_->Flush(holder);
}

int AttachConsole::Descriptor() const {
  return state_->epoll;
}

void AttachConsole::Serve() {
  state_->Serve();
}

}  // namespace taviron::platform::linux_host
