// The test caller's telnet client on libtelnet.
#include "tests/programs/taviron-bridge/telnet_caller_link.h"

#include <fcntl.h>
#include <libtelnet.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

#include "tests/support/e2e/line_io.h"

namespace taviron::bridge_test {

namespace {

// What this client agrees to: binary and SGA both ways, the far end echoes.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};
// Used when there is a terminal type to give: this side will send its type and does not ask for
// the other's. The entry of -1 ends the table.
const telnet_telopt_t kOptionsAndType[] = {
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {-1, 0, 0},
};

}  // namespace

// libtelnet gets this object's address for its callbacks, which is why the class cannot be copied.
TelnetCallerLink::TelnetCallerLink(int bridgeEnd, int callerEnd, std::string terminalType)
    : bridgeEnd_(bridgeEnd), callerEnd_(callerEnd), terminalType_(std::move(terminalType)) {
  e2e::SetNonBlocking(bridgeEnd_);
  e2e::SetNonBlocking(callerEnd_);
  telnet_ = telnet_init(terminalType_.empty() ? kOptions : kOptionsAndType,
                        &TelnetCallerLink::OnEvent, 0, this);
}

TelnetCallerLink::~TelnetCallerLink() {
  telnet_free(telnet_);
  ::close(bridgeEnd_);
  ::close(callerEnd_);
}

// libtelnet calls this from within telnet_recv and telnet_send. It only queues bytes and notes
// flags; Pump does the writing.
void TelnetCallerLink::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  auto& link = *static_cast<TelnetCallerLink*>(self);
  switch (event->type) {
    case TELNET_EV_DATA:
      link.toCaller_.append(event->data.buffer, event->data.size);
      break;
    case TELNET_EV_SEND:
      // Bytes for the wire, already escaped, including libtelnet's own negotiation replies.
      link.toBridge_.append(event->data.buffer, event->data.size);
      break;
    // WILL and WONT tell what the bridge does itself; DO and DONT below tell what it asks of the
    // caller.
    case TELNET_EV_WILL:
    case TELNET_EV_WONT: {
      const bool on = event->type == TELNET_EV_WILL;
      if (event->neg.telopt == TELNET_TELOPT_BINARY) link.bridgeSendsBinary_ = on;
      if (event->neg.telopt == TELNET_TELOPT_ECHO) link.bridgeEchoes_ = on;
      break;
    }
    case TELNET_EV_DO:
    case TELNET_EV_DONT:
      if (event->neg.telopt == TELNET_TELOPT_BINARY)
        link.callerSendsBinary_ = event->type == TELNET_EV_DO;
      break;
    case TELNET_EV_TTYPE:
      if (event->ttype.cmd == TELNET_TTYPE_SEND)
        telnet_ttype_is(link.telnet_, link.terminalType_.c_str());
      break;
    default:
      break;
  }
}

// Reads come first, so replies and data queued by the callbacks can leave in the same round.
void TelnetCallerLink::Pump() {
  std::string fromBridge;
  e2e::ReadReady(bridgeEnd_, fromBridge);
  if (!fromBridge.empty()) telnet_recv(telnet_, fromBridge.data(), fromBridge.size());
  std::string fromCaller;
  e2e::ReadReady(callerEnd_, fromCaller);
  if (!fromCaller.empty()) telnet_send(telnet_, fromCaller.data(), fromCaller.size());
  // Written even when nothing was read, since a queue may hold bytes an earlier round could not
  // place.
  e2e::WriteReady(bridgeEnd_, toBridge_, true);
  e2e::WriteReady(callerEnd_, toCaller_, true);
}

}  // namespace taviron::bridge_test
