// A telnet client between the bridge's socket and the test's caller
// terminal, as a caller's telnet program sits between the line and its
// screen and ZMODEM: it answers the bridge's offer (binary both ways,
// suppress go-ahead, the bridge echoes, and the terminal type when it has
// one), takes commands out and undoubles 0xFF towards the caller, doubles
// 0xFF towards the bridge. On libtelnet.
#pragma once

#include <string>
#include <vector>

struct telnet_t;
union telnet_event_t;

namespace taviron::bridge_test {

class TelnetCallerLink {
 public:
  // Owns both descriptors (made non-blocking). An empty `terminalType`
  // refuses TTYPE.
  TelnetCallerLink(int bridgeEnd, int callerEnd, std::string terminalType);
  ~TelnetCallerLink();
  TelnetCallerLink(const TelnetCallerLink&) = delete;
  TelnetCallerLink& operator=(const TelnetCallerLink&) = delete;

  std::vector<int> Descriptors() const { return {bridgeEnd_, callerEnd_}; }
  // Moves what is ready both ways without blocking.
  void Pump();
  // Whether the bridge offered to send in binary and asked the caller to.
  bool BinaryBothWays() const { return bridgeSendsBinary_ && callerSendsBinary_; }
  // Whether the bridge has binary on in either direction, as last negotiated.
  bool AnyBinary() const { return bridgeSendsBinary_ || callerSendsBinary_; }
  // Whether the bridge echoes, as last negotiated.
  bool BridgeEchoes() const { return bridgeEchoes_; }

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);

  int bridgeEnd_;
  int callerEnd_;
  telnet_t* telnet_ = nullptr;
  std::string terminalType_;
  std::string toBridge_;
  std::string toCaller_;
  bool bridgeSendsBinary_ = false;
  bool callerSendsBinary_ = false;
  bool bridgeEchoes_ = false;
};

}  // namespace taviron::bridge_test
