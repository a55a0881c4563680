// The telnet layer on libtelnet. libtelnet parses the caller's stream and
// runs the option negotiation (RFC 1143); this file decides what of it
// reaches the door, and keeps what a hostile caller can make it hold bounded.
#include "layers/telnet/telnet_codec.h"

#include <libtelnet.h>

#include <cstring>

namespace taviron::telnet {

namespace {

// What the adapter agrees to: it echoes (the door does), suppresses go-ahead
// both ways, sends and receives in binary and lets the caller name its
// terminal. Every other option is refused by libtelnet itself.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WONT, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

TelnetCodec::TelnetCodec() {
  telnet_ = telnet_init(kOptions, &TelnetCodec::OnEvent, 0, this);
}

TelnetCodec::~TelnetCodec() {
  telnet_free(telnet_);
}

void TelnetCodec::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  static_cast<TelnetCodec*>(self)->Handle(*event);
}

void TelnetCodec::Greet(std::string& toCaller) {
  toCaller_ = &toCaller;
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_TTYPE);
  typeAnswer_ = TypeAnswer::Asked;
  toCaller_ = nullptr;
}

void TelnetCodec::Farewell(std::string& toCaller) {
  toCaller_ = &toCaller;
  // libtelnet keeps each option's state and sends only what changes it.
  telnet_negotiate(telnet_, TELNET_WONT, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WONT, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_DONT, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WONT, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DONT, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DONT, TELNET_TELOPT_TTYPE);
  toCaller_ = nullptr;
}

void TelnetCodec::WatchForTypeRefusal(std::string_view bytes) {
  for (const char byte : bytes) {
    const auto code = static_cast<unsigned char>(byte);
    switch (scan_) {
      case Scan::Data:
        if (code == TELNET_IAC) scan_ = Scan::Iac;
        break;
      case Scan::Iac:
        if (code == TELNET_WONT) {
          scan_ = Scan::Wont;
        } else if (code == TELNET_WILL || code == TELNET_DO || code == TELNET_DONT) {
          scan_ = Scan::Option;
        } else if (code == TELNET_SB) {
          scan_ = Scan::Subnegotiation;
        } else {
          scan_ = Scan::Data;
        }
        break;
      case Scan::Wont:
        if (code == TELNET_TELOPT_TTYPE && typeAnswer_ == TypeAnswer::Asked)
          typeAnswer_ = TypeAnswer::Refused;
        scan_ = Scan::Data;
        break;
      case Scan::Option:
        scan_ = Scan::Data;
        break;
      case Scan::Subnegotiation:
        if (code == TELNET_IAC) scan_ = Scan::SubnegotiationIac;
        break;
      case Scan::SubnegotiationIac:
        scan_ = code == TELNET_SE ? Scan::Data : Scan::Subnegotiation;
        break;
    }
  }
}

void TelnetCodec::FromCaller(std::string_view bytes, std::string& toDoor, std::string& toCaller) {
  if (typeAnswer_ == TypeAnswer::Asked) WatchForTypeRefusal(bytes);
  toDoor_ = &toDoor;
  toCaller_ = &toCaller;
  telnet_recv(telnet_, bytes.data(), bytes.size());
  toDoor_ = nullptr;
  toCaller_ = nullptr;
  if (compressionForced_) {
    // The caller started compression that was never agreed (libtelnet,
    // built with zlib, would inflate the rest of the stream). The parser is
    // replaced by a fresh one; the bytes of that read after the marker were
    // dropped, and no inflated output ever reached the door.
    telnet_free(telnet_);
    telnet_ = telnet_init(kOptions, &TelnetCodec::OnEvent, 0, this);
    compressionForced_ = false;
    discardingSubnegotiation_ = false;
  }
}

void TelnetCodec::FromDoor(std::string_view bytes, std::string& toCaller) {
  doorBytes_ += bytes.size();
  while (!bytes.empty()) {
    const void* found = std::memchr(bytes.data(), 0xFF, bytes.size());
    if (found == nullptr) {
      toCaller.append(bytes);
      return;
    }
    const std::size_t at = static_cast<std::size_t>(static_cast<const char*>(found) - bytes.data());
    toCaller.append(bytes.substr(0, at + 1));
    toCaller.push_back('\xFF');
    bytes.remove_prefix(at + 1);
  }
}

void TelnetCodec::Handle(const telnet_event_t& event) {
  switch (event.type) {
    case TELNET_EV_DATA:
      if (toDoor_ != nullptr && !compressionForced_ && !discardingSubnegotiation_)
        Data(event.data.buffer, event.data.size);
      break;
    case TELNET_EV_SEND:
      if (toCaller_ != nullptr && !compressionForced_)
        toCaller_->append(event.data.buffer, event.data.size);
      break;
    case TELNET_EV_WILL:
    case TELNET_EV_WONT:
      if (event.neg.telopt == TELNET_TELOPT_BINARY) callerBinary_ = event.type == TELNET_EV_WILL;
      if (event.neg.telopt == TELNET_TELOPT_TTYPE && typeAnswer_ == TypeAnswer::Asked) {
        if (event.type == TELNET_EV_WILL && toCaller_ != nullptr) telnet_ttype_send(telnet_);
        if (event.type == TELNET_EV_WONT) typeAnswer_ = TypeAnswer::Refused;
      }
      break;
    case TELNET_EV_TTYPE:
      // Only the first name counts: asking again would walk the caller's
      // list of names, which the relay does not need.
      if (event.ttype.cmd == TELNET_TTYPE_IS && typeAnswer_ == TypeAnswer::Asked &&
          !discardingSubnegotiation_) {
        const char* name = event.ttype.name != nullptr ? event.ttype.name : "";
        terminalType_.assign(name, strnlen(name, kLongestTerminalType));
        typeAnswer_ = TypeAnswer::Named;
      }
      break;
    case TELNET_EV_DO:
    case TELNET_EV_DONT:
      if (event.neg.telopt == TELNET_TELOPT_BINARY) adapterBinary_ = event.type == TELNET_EV_DO;
      break;
    case TELNET_EV_IAC:
      // NOP, GA, AYT, BRK, IP and the rest never reach the door. An IAC SE
      // ends a subnegotiation that outgrew libtelnet's buffer.
      if (event.iac.cmd == TELNET_SE) discardingSubnegotiation_ = false;
      break;
    case TELNET_EV_COMPRESS:
      if (event.compress.state != 0) compressionForced_ = true;
      break;
    case TELNET_EV_WARNING:
    case TELNET_EV_ERROR:
      // libtelnet holds at most 16 KiB of one subnegotiation and then goes
      // back to data, which would hand the rest of it to the door as keys.
      // The rest is dropped up to its IAC SE instead. libtelnet leaves the
      // event's error code unset, so its message tells which error it is.
      if (event.error.msg != nullptr &&
          std::strstr(event.error.msg, "subnegotiation buffer size limit") != nullptr)
        discardingSubnegotiation_ = true;
      break;
    default:
      // Other subnegotiations (ENVIRON, ZMP, MSSP and any other) are not
      // used: the adapter asks for none and answers none.
      break;
  }
}

void TelnetCodec::Data(const char* bytes, std::size_t size) {
  std::string& out = *toDoor_;
  if (callerBinary_) {
    afterCr_ = false;
    out.append(bytes, size);
    return;
  }
  // Text mode: Enter arrives as CR NUL or CR LF; the door wants CR alone.
  for (std::size_t i = 0; i < size; ++i) {
    const char byte = bytes[i];
    if (afterCr_ && (byte == '\0' || byte == '\n')) {
      afterCr_ = false;
      continue;
    }
    afterCr_ = byte == '\r';
    out.push_back(byte);
  }
}

}  // namespace taviron::telnet
