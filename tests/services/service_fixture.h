// What the caller-service tests share: a connected session on the fake
// machine, a line that reports each send, and a tiny model of the caller's
// terminal for the few sequences the door sends.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/fake/fake_machine.h"
#include "session/session.h"

namespace taviron::services::testing {

inline std::string Sgr(std::string_view parameters) {
  return "\x1B[" + std::string(parameters) + "m";
}
inline constexpr std::string_view kLineEnd = "\r\n\r";
inline constexpr std::string_view kClear = "\x1B[2J";

// A caller on line 2400,N,8,1 with an hour left, the status line on its first
// layout and the clock's minute already seen, so no wait counts a minute.
inline void PrepareSession(Session& session, bool remote) {
  session.remoteMode = remote;
  session.config.bbsName = "Harbour Lights BBS";
  session.config.yellStart = "08:00";
  session.config.yellEnd = "22:00";
  session.caller.userName = "Ann Example";
  session.caller.city = "Faro";
  session.caller.securityLevel = 100;
  session.drop.portName = "COM1";
  session.drop.lineSettings = "2400,N,8,1";
  session.clock.minutesAllowed = 60;
  session.clock.minutesUsed = 0;
  session.clock.lastMinuteStamp = "12:00";
  session.statusMode = 1;
  session.screenTag = "MAIN";
}

struct Connected {
  explicit Connected(bool remote = true) { PrepareSession(session, remote); }
  fake::FakeMachine m;
  Session session{m.platform};
};

// A line that lets a test look at the local screen whenever the door sends or
// drains, to check which side was served first.
class SpyLine : public fake::FakeSerialLine {
 public:
  std::function<void(std::string_view)> onSend;
  std::function<void()> onDrain;
  void Send(std::string_view bytes) override {
    if (onSend) onSend(bytes);
    FakeSerialLine::Send(bytes);
  }
  void Drain() override {
    if (onDrain) onDrain();
    FakeSerialLine::Drain();
  }
};

// The fake machine with the spy in place of its line. Only local keys reach
// the door here: the script feeds the machine's own line, not the spy.
struct Spied {
  Spied() { PrepareSession(session, true); }
  fake::FakeMachine m;
  SpyLine line;
  platform::Platform machine{m.files, m.files, line,     m.screen, m.keyboard,
                             m.clock, m.shell, m.memory, m.beeper, m.log};
  Session session{machine};
};

// The caller's screen as far as these screens drive it: cursor moves, clear,
// CR, LF and text; renditions and the bell change no cell.
class CallerTerminal {
 public:
  explicit CallerTerminal(std::string_view bytes) {
    Clear();
    for (std::size_t i = 0; i < bytes.size(); ++i) {
      const char byte = bytes[i];
      if (byte == '\x1B' && i + 1 < bytes.size() && bytes[i + 1] == '[') {
        std::size_t end = bytes.find_first_of("mHJ", i + 2);
        if (end == std::string_view::npos) break;
        Control(bytes.substr(i + 2, end - i - 2), bytes[end]);
        i = end;
      } else if (byte == '\r') {
        column_ = 1;
      } else if (byte == '\n') {
        ++row_;
      } else if (byte != '\a') {
        Put(byte);
      }
    }
  }
  std::string Row(int row) const { return rows_[row - 1]; }
  int CursorRow() const { return row_; }
  int CursorColumn() const { return column_; }

 private:
  void Clear() {
    rows_.fill(std::string(80, ' '));
    row_ = column_ = 1;
  }
  void Control(std::string_view parameters, char final) {
    if (final == 'J') {
      Clear();
    } else if (final == 'H') {
      const std::size_t semicolon = parameters.find(';');
      row_ = std::stoi(std::string(parameters.substr(0, semicolon)));
      column_ = std::stoi(std::string(parameters.substr(semicolon + 1)));
    }
  }
  void Put(char byte) {
    if (column_ > 80) {
      column_ = 1;
      ++row_;
    }
    if (row_ >= 1 && row_ <= 25) rows_[row_ - 1][column_ - 1] = byte;
    ++column_;
  }
  std::array<std::string, 25> rows_;
  int row_ = 1;
  int column_ = 1;
};

}  // namespace taviron::services::testing
