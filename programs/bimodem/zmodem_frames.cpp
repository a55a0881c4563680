// The passive ZMODEM reader: headers are recognised by their lead-in and kept
// only when their CRC holds; data subpackets are decoded just far enough to
// count file bytes and to read the name and size of a file offer.
#include "programs/bimodem/zmodem_frames.h"

#include <zlib.h>

#include <cstring>

namespace taviron::bimodem {

namespace {

constexpr unsigned char kPad = '*';
constexpr unsigned char kDle = 0x18;  // ZDLE, also CAN
constexpr std::size_t kOfferLimit = 2048;

std::uint16_t Crc16(const std::string& bytes, std::size_t count) {
  std::uint16_t crc = 0;
  for (std::size_t i = 0; i < count; ++i) {
    crc ^= static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) << 8);
    for (int bit = 0; bit < 8; ++bit) {
      crc = static_cast<std::uint16_t>(crc & 0x8000 ? (crc << 1) ^ 0x1021 : crc << 1);
    }
  }
  return crc;
}

// ZMODEM's CRC-32 is the common one (that of zlib, ZIP and Ethernet).
std::uint32_t Crc32(const std::string& bytes, std::size_t count) {
  return static_cast<std::uint32_t>(
      ::crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(count)));
}

std::uint32_t LowFirst(const std::string& bytes, std::size_t at) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) {
    value = value << 8 | static_cast<unsigned char>(bytes[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

int HexDigit(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The byte that ZDLE followed by `c` stands for, or -1 when it stands for none.
int Unescaped(unsigned char c) {
  if (c == 'l') return 0x7F;
  if (c == 'm') return 0xFF;
  if ((c & 0x60) == 0x40) return c ^ 0x40;
  return -1;
}

bool IsFlowControl(unsigned char c) {
  return c == 0x11 || c == 0x13 || c == 0x91 || c == 0x93;
}

bool CarriesData(int type) {
  return type == kZfile || type == kZdata || type == kZsinit || type == kZcommand;
}

}  // namespace

std::vector<ZmodemEvent> ZmodemFrames::Feed(std::string_view bytes) {
  std::vector<ZmodemEvent> events;
  for (char c : bytes) Byte(static_cast<unsigned char>(c), events);
  if (dataBytes_ > 0) {
    events.push_back({.kind = ZmodemEvent::Kind::Data, .bytes = dataBytes_});
    dataBytes_ = 0;
  }
  return events;
}

void ZmodemFrames::Byte(unsigned char byte, std::vector<ZmodemEvent>& events) {
  // Five CAN bytes in a row end a session whatever state it is in.
  cancels_ = byte == kDle ? cancels_ + 1 : 0;
  if (cancels_ == 5) {
    if (dataBytes_ > 0) events.push_back({.kind = ZmodemEvent::Kind::Data, .bytes = dataBytes_});
    dataBytes_ = 0;
    events.push_back({.kind = ZmodemEvent::Kind::Cancel});
    state_ = State::Hunt;
    escaped_ = false;
    return;
  }
  switch (state_) {
    case State::Hunt:
      if (byte == kPad) state_ = State::Pad;
      return;
    case State::Pad:
      if (byte == kDle) {
        state_ = State::Dle;
      } else if (byte != kPad) {
        state_ = State::Hunt;
      }
      return;
    case State::Dle:
      header_.clear();
      escaped_ = false;
      if (byte == 'A' || byte == 'C') {
        crc32_ = byte == 'C';
        state_ = State::BinHeader;
      } else if (byte == 'B') {
        crc32_ = false;
        state_ = State::HexHeader;
      } else {
        state_ = byte == kPad ? State::Pad : State::Hunt;
      }
      return;
    case State::HexHeader: {
      // A line's flow control may fall among a header's bytes; the
      // protocol's readers pass over it, and so does this one.
      if (IsFlowControl(byte)) return;
      const int digit = HexDigit(byte);
      if (digit < 0) {
        state_ = byte == kPad ? State::Pad : State::Hunt;
        return;
      }
      header_ += static_cast<char>(digit);
      if (header_.size() < 14) return;
      std::string decoded;
      for (std::size_t i = 0; i < 14; i += 2) {
        decoded += static_cast<char>(header_[i] << 4 | header_[i + 1]);
      }
      header_ = decoded;
      HeaderDone(events);
      return;
    }
    case State::BinHeader: {
      int value = byte;
      if (IsFlowControl(byte)) return;  // also between ZDLE and the byte it escapes
      if (escaped_) {
        escaped_ = false;
        value = Unescaped(byte);
        if (value < 0) {
          state_ = State::Hunt;
          return;
        }
      } else if (byte == kDle) {
        escaped_ = true;
        return;
      }
      header_ += static_cast<char>(value);
      if (header_.size() == (crc32_ ? 9u : 7u)) HeaderDone(events);
      return;
    }
    case State::Data:
    case State::DataCrc:
      DataByte(byte, events);
      return;
  }
}

void ZmodemFrames::HeaderDone(std::vector<ZmodemEvent>& events) {
  state_ = State::Hunt;
  const bool sound = crc32_ ? Crc32(header_, 5) == LowFirst(header_, 5)
                            : Crc16(header_, 5) == (static_cast<unsigned char>(header_[5]) << 8 |
                                                    static_cast<unsigned char>(header_[6]));
  if (!sound) return;
  if (dataBytes_ > 0) events.push_back({.kind = ZmodemEvent::Kind::Data, .bytes = dataBytes_});
  dataBytes_ = 0;
  const int type = static_cast<unsigned char>(header_[0]);
  events.push_back(
      {.kind = ZmodemEvent::Kind::Header, .type = type, .position = LowFirst(header_, 1)});
  if (CarriesData(type)) {
    state_ = State::Data;
    dataType_ = type;
    offer_.clear();
  }
}

void ZmodemFrames::DataByte(unsigned char byte, std::vector<ZmodemEvent>& events) {
  int value = byte;
  if (escaped_) {
    escaped_ = false;
    if (state_ == State::Data && byte >= 'h' && byte <= 'k') {
      SubpacketEnd(byte, events);
      return;
    }
    value = Unescaped(byte);
    if (value < 0) {  // not a frame this reader understands: look for the next header
      state_ = State::Hunt;
      return;
    }
  } else if (byte == kDle) {
    escaped_ = true;
    return;
  } else if (IsFlowControl(byte)) {
    return;  // flow control is not part of the data
  }
  if (state_ == State::DataCrc) {
    if (--crcLeft_ == 0) state_ = frameEnds_ ? State::Hunt : State::Data;
    return;
  }
  if (dataType_ == kZdata) {
    ++dataBytes_;
  } else if (dataType_ == kZfile && offer_.size() < kOfferLimit) {
    offer_ += static_cast<char>(value);
  }
}

void ZmodemFrames::SubpacketEnd(unsigned char end, std::vector<ZmodemEvent>& events) {
  state_ = State::DataCrc;
  crcLeft_ = crc32_ ? 4 : 2;
  frameEnds_ = end == 'h' || end == 'k';
  if (dataType_ != kZfile) return;
  // The offer: the name, a NUL, then the length in decimal and more fields.
  ZmodemEvent offer{.kind = ZmodemEvent::Kind::FileOffer};
  const std::size_t nul = offer_.find('\0');
  offer.name = offer_.substr(0, nul);
  if (nul != std::string::npos) {
    for (std::size_t i = nul + 1; i < offer_.size() && offer_[i] >= '0' && offer_[i] <= '9'; ++i) {
      if (offer.size > 1'000'000'000'000'000ull) break;
      offer.size = offer.size * 10 + static_cast<std::uint64_t>(offer_[i] - '0');
    }
  }
  events.push_back(std::move(offer));
  dataType_ = -1;  // later subpackets of this frame carry nothing of interest
}

}  // namespace taviron::bimodem
