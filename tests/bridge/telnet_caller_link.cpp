// The test caller's telnet client on libtelnet.
#include "tests/bridge/telnet_caller_link.h"

#include <fcntl.h>
#include <libtelnet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace taviron::bridge_test {

namespace {

// What this client agrees to: binary and SGA both ways, the far end echoes.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

void SetNonBlocking(int fd) {
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
}

// Reads what is there into `into`; false once the far end has closed.
bool ReadReady(int fd, std::string& into) {
  char buffer[16384];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0) {
      into.append(buffer, static_cast<std::size_t>(got));
      continue;
    }
    // A read of 0 means the far end has closed; an interrupted read counts as still open, and the
    // rest waits for the next call.
    return got < 0 && (errno == EAGAIN || errno == EINTR);
  }
}

void SendReady(int fd, std::string& pending) {
  while (!pending.empty()) {
    const ssize_t put = ::send(fd, pending.data(), pending.size(), MSG_NOSIGNAL);
    if (put <= 0) {
      // A full socket keeps the bytes for the next round; after any other error they are dropped,
      // as they can no longer be delivered.
      if (put < 0 && errno != EAGAIN && errno != EINTR) pending.clear();
      return;
    }
    pending.erase(0, static_cast<std::size_t>(put));
  }
}

}  // namespace

TelnetCallerLink::TelnetCallerLink(int bridgeEnd, int callerEnd)
    : bridgeEnd_(bridgeEnd), callerEnd_(callerEnd) {
  SetNonBlocking(bridgeEnd_);
  SetNonBlocking(callerEnd_);
  // The library hands `this` back to OnEvent, so the object must stay at this address until
  // telnet_free.
  telnet_ = telnet_init(kOptions, &TelnetCallerLink::OnEvent, 0, this);
}

TelnetCallerLink::~TelnetCallerLink() {
  telnet_free(telnet_);
  ::close(bridgeEnd_);
  ::close(callerEnd_);
}

void TelnetCallerLink::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  auto& link = *static_cast<TelnetCallerLink*>(self);
  switch (event->type) {
    case TELNET_EV_DATA:
      // Data events carry the bytes with the telnet commands already taken out.
      link.toCaller_.append(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_SEND:
      // The library does no output of its own: negotiation replies and escaped caller data both
      // come here and wait for SendReady.
      link.toBridge_.append(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_WILL:
      // WILL is the far end's offer to send binary, DO its request that this side does; the two
      // directions are agreed separately.
      if (event->neg.telopt == TELNET_TELOPT_BINARY) link.bridgeSendsBinary_ = true;
      break;
    case TELNET_EV_DO:
      if (event->neg.telopt == TELNET_TELOPT_BINARY) link.callerSendsBinary_ = true;
      break;
    default:
      break;
  }
}

// Does one round without blocking, so it has to be called repeatedly. Both reads come before the
// sends, so that replies and data produced by the library in this round leave in the same round.
void TelnetCallerLink::Pump() {
  std::string fromBridge;
  ReadReady(bridgeEnd_, fromBridge);
  if (!fromBridge.empty()) telnet_recv(telnet_, fromBridge.data(), fromBridge.size());
  std::string fromCaller;
  ReadReady(callerEnd_, fromCaller);
  if (!fromCaller.empty()) telnet_send(telnet_, fromCaller.data(), fromCaller.size());
  SendReady(bridgeEnd_, toBridge_);
  SendReady(callerEnd_, toCaller_);
}

}  // namespace taviron::bridge_test
