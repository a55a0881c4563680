// A bare HTTP and WebSocket client for the web tests, to send what a browser
// would not (a foreign Origin, a text frame, an oversized message) and to go
// silent as a dead peer does.
#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace taviron::telnetd_test {

struct HttpReply {
  int status = 0;
  std::string headers;  // as sent, each line after a CR LF
  std::string body;
  std::string Header(std::string_view name) const;
};

// One GET on a connection of its own; `extra` are further header lines.
HttpReply HttpGet(int port, const std::string& path, const std::string& extra = "");

class WebClient {
 public:
  enum Opcode { kText = 1, kBinary = 2, kClose = 8, kPing = 9, kPong = 10 };
  struct Frame {
    int opcode = 0;
    std::string payload;
  };

  // Connects and asks for a WebSocket on `path` with `origin` (none when
  // empty); Open() tells whether the server agreed (101).
  WebClient(int port, const std::string& path, const std::string& origin);
  ~WebClient();
  WebClient(const WebClient&) = delete;
  WebClient& operator=(const WebClient&) = delete;

  bool Open() const { return status_ == 101; }
  int Status() const { return status_; }
  // One frame, masked as a client's must be.
  void Send(int opcode, std::string_view payload);
  // The next frame; pings are answered unless `answerPings` is off.
  // Nothing when the connection ended or `limit` passed.
  std::optional<Frame> Next(std::chrono::milliseconds limit);
  // Binary payloads until `text` is among them; pings answered.
  bool WaitFor(std::string_view text, std::chrono::milliseconds limit);
  // Until the server has closed the connection.
  bool WaitForEnd(std::chrono::milliseconds limit);
  bool answerPings = true;
  const std::string& Received() const { return received_; }
  const std::string& Words() const { return words_; }

 private:
  bool Fill(std::chrono::steady_clock::time_point deadline);

  int socket_ = -1;
  int status_ = 0;
  bool ended_ = false;
  bool closeAnswered_ = false;
  std::string buffer_;
  std::string received_;  // every binary payload so far
  std::string words_;     // every text payload so far, a line each
};

}  // namespace taviron::telnetd_test
