// A passive reader of one direction of a ZMODEM session: it watches the bytes
// that one side sends and reports the headers (with their position field),
// the name and size that a ZFILE header offers, and how many file bytes the
// data subpackets carry. It never answers anything; the programs at both ends
// run the protocol, this only learns from what passes between them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace taviron::bimodem {

// Header types of the protocol that this program looks at.
enum ZmodemType : int {
  kZrqinit = 0,
  kZrinit = 1,
  kZsinit = 2,
  kZack = 3,
  kZfile = 4,
  kZskip = 5,
  kZnak = 6,
  kZabort = 7,
  kZfin = 8,
  kZrpos = 9,
  kZdata = 10,
  kZeof = 11,
  kZferr = 12,
  kZcrc = 13,
  kZcan = 16,
  kZcommand = 18,
};

struct ZmodemEvent {
  enum class Kind { Header, FileOffer, Data, Cancel };
  Kind kind = Kind::Header;
  int type = 0;                // Header: the frame type
  std::uint32_t position = 0;  // Header: the four header bytes, low byte first
  std::string name;            // FileOffer: the name as sent (bounded)
  std::uint64_t size = 0;      // FileOffer: the length the sender announces
  std::uint64_t bytes = 0;     // Data: file bytes carried
};

class ZmodemFrames {
 public:
  // The events of `bytes`, in order; consecutive data is reported as one event.
  std::vector<ZmodemEvent> Feed(std::string_view bytes);

 private:
  enum class State { Hunt, Pad, Dle, HexHeader, BinHeader, Data, DataCrc };
  void Byte(unsigned char byte, std::vector<ZmodemEvent>& events);
  void HeaderDone(std::vector<ZmodemEvent>& events);
  void DataByte(unsigned char byte, std::vector<ZmodemEvent>& events);
  void SubpacketEnd(unsigned char end, std::vector<ZmodemEvent>& events);

  State state_ = State::Hunt;
  bool crc32_ = false;      // the header being read (and its data) use CRC-32
  bool escaped_ = false;    // a ZDLE came before this byte
  int cancels_ = 0;         // consecutive CAN bytes
  std::string header_;      // decoded header bytes so far (hex: the digits)
  int dataType_ = -1;       // the header that the data subpackets belong to
  int crcLeft_ = 0;         // CRC bytes still to pass after a subpacket end
  bool frameEnds_ = false;  // the subpacket that ended closes the frame
  std::string offer_;       // ZFILE subpacket so far (bounded)
  std::uint64_t dataBytes_ = 0;
};

}  // namespace taviron::bimodem
