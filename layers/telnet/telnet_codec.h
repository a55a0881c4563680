// The telnet layer of a caller's line: takes telnet commands out of what the
// caller sends, doubles 0xFF towards the caller, asks the caller's terminal
// type. A thin wrapper of libtelnet
// (without its NVT end-of-line translation, which would turn CR LF into LF).
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

namespace taviron::telnet {

class TelnetCodec {
 public:
  TelnetCodec();
  ~TelnetCodec();
  TelnetCodec(const TelnetCodec&) = delete;
  TelnetCodec& operator=(const TelnetCodec&) = delete;

  // The adapter's offer at connect: WILL ECHO, WILL SGA, DO SGA, WILL BINARY,
  // DO BINARY, DO TTYPE (a caller that agrees is asked its type at once).
  void Greet(std::string& toCaller);
  // Turns off again what the greeting turned on (WONT and DONT for each
  // option still on or asked for), before the connection goes back to a
  // host that carries on with it.
  void Farewell(std::string& toCaller);

  // Bytes from the caller: data for the door appended to toDoor, replies to
  // toCaller. Commands never reach the door; IAC IAC becomes one 0xFF; while
  // the caller has not agreed to send in binary, CR NUL and CR LF become CR.
  void FromCaller(std::string_view bytes, std::string& toDoor, std::string& toCaller);

  // Bytes from the door, every 0xFF doubled, appended to toCaller.
  void FromDoor(std::string_view bytes, std::string& toCaller);

  // Whether the caller has agreed to send in binary (answered WILL BINARY).
  bool CallerSendsBinary() const { return callerBinary_; }
  // Whether the caller has agreed that the adapter sends in binary (DO BINARY).
  bool AdapterSendsBinary() const { return adapterBinary_; }
  // Where the caller's terminal type stands: asked, named (its first
  // answer) or refused; Unasked before Greet.
  enum class TypeAnswer { Unasked, Asked, Named, Refused };
  TypeAnswer TerminalTypeAnswer() const { return typeAnswer_; }
  // The terminal's first name, when named (at most kLongestTerminalType
  // bytes of it).
  const std::string& TerminalType() const { return terminalType_; }
  static constexpr std::size_t kLongestTerminalType = 64;
  // How many bytes of the door's have gone through FromDoor so far.
  std::size_t DoorBytes() const { return doorBytes_; }

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  void Handle(const telnet_event_t& event);
  void Data(const char* bytes, std::size_t size);

  telnet_t* telnet_ = nullptr;
  std::string* toDoor_ = nullptr;    // set during FromCaller
  std::string* toCaller_ = nullptr;  // set during every call into libtelnet
  bool callerBinary_ = false;
  bool adapterBinary_ = false;
  std::size_t doorBytes_ = 0;
  TypeAnswer typeAnswer_ = TypeAnswer::Unasked;
  std::string terminalType_;
  bool afterCr_ = false;                   // the last data byte to the door was a CR (text mode)
  bool compressionForced_ = false;         // the caller sent an unagreed COMPRESS2 start
  bool discardingSubnegotiation_ = false;  // inside a subnegotiation too long to hold
  // Where the caller's stream stands for WatchForTypeRefusal (libtelnet
  // reports no event for a refusal of what was asked).
  enum class Scan { Data, Iac, Wont, Option, Subnegotiation, SubnegotiationIac };
  Scan scan_ = Scan::Data;
  void WatchForTypeRefusal(std::string_view bytes);
};

}  // namespace taviron::telnet
