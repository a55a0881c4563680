// The test client's HTTP and the framing of RFC 6455, as little as the tests
// need: unfragmented frames out, any frame in.
#include "tests/programs/taviron-telnetd/web_client.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <stdexcept>

#include "tests/programs/taviron-telnetd/loopback_dial.h"

namespace taviron::telnetd_test {

namespace {

// A send may take only part of the bytes, so each pass drops what went out and offers the rest. An
// error ends the loop without a report, so callers notice a dead peer only when they next read.
// Without MSG_NOSIGNAL, writing to a closed connection would raise SIGPIPE and end the test
// process.
void SendAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t put = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (put <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(put));
  }
}

// Splits a reply's head into the status and the header lines.
void ParseHead(const std::string& head, int& status, std::string& headers) {
  status = 0;
  // The protocol name, one minor digit and a space fill nine characters: "HTTP/1.1 404 Not Found"
  // is read from "404". Any other start leaves the status 0.
  if (head.rfind("HTTP/1.", 0) == 0 && head.size() > 9) status = std::atoi(head.c_str() + 9);
  // The CR LF before the first header line is kept, because Header() searches for it. The clamp
  // turns a missing CR LF into an empty result, where substr would throw.
  headers = head.substr(std::min(head.find("\r\n"), head.size()));
}

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

}  // namespace

std::string HttpReply::Header(std::string_view name) const {
  // The CR LF in front and the colon behind force a whole-name match, so "type" is not found
  // inside "content-type". Lowering keeps the length, so the offset also fits the original text.
  const std::string key = "\r\n" + Lower(std::string(name)) + ":";
  const std::size_t at = Lower(headers).find(key);
  if (at == std::string::npos) return {};
  std::size_t from = at + key.size();
  while (from < headers.size() && headers[from] == ' ') ++from;
  // The last header has no CR LF after it, since the head was cut before the blank line; the count
  // is then huge and substr stops at the end.
  return headers.substr(from, headers.find("\r\n", from) - from);
}

HttpReply HttpGet(int port, const std::string& path, const std::string& extra) {
  const int fd = Dial(port);
  SendAll(fd, "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                  "\r\nConnection: close\r\n" + extra + "\r\n");
  std::string all;
  // Reads until the server closes, as the request asked, or until ten seconds pass without data;
  // each chunk starts that wait afresh. Content-Length is not consulted.
  for (;;) {
    pollfd in{fd, POLLIN, 0};
    if (::poll(&in, 1, 10000) <= 0) break;
    char buffer[65536];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got <= 0) break;
    all.append(buffer, static_cast<std::size_t>(got));
  }
  ::close(fd);
  HttpReply reply;
  const std::size_t end = all.find("\r\n\r\n");
  ParseHead(all.substr(0, end), reply.status, reply.headers);
  if (end != std::string::npos) reply.body = all.substr(end + 4);
  return reply;
}

WebClient::WebClient(int port, const std::string& path, const std::string& origin) {
  socket_ = Dial(port);
  std::string request = "GET " + path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
                        "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                        "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                        "Sec-WebSocket-Version: 13\r\n";
  if (!origin.empty()) request += "Origin: " + origin + "\r\n";
  SendAll(socket_, request + "\r\n");
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  // Without a full head in ten seconds the status stays 0 and Open() is false.
  while (buffer_.find("\r\n\r\n") == std::string::npos && Fill(deadline)) {
  }
  const std::size_t end = buffer_.find("\r\n\r\n");
  if (end == std::string::npos) return;
  std::string headers;
  ParseHead(buffer_.substr(0, end), status_, headers);
  // Only the head goes: frames that came in the same read stay at the front for Next().
  buffer_.erase(0, end + 4);
}

WebClient::~WebClient() {
  if (socket_ >= 0) ::close(socket_);
}

// Adds one read to the buffer. Running out of time returns false but leaves ended_ unset, so a
// later call can go on; only a close or a read error sets it.
bool WebClient::Fill(std::chrono::steady_clock::time_point deadline) {
  if (ended_) return false;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  if (left.count() <= 0) return false;
  pollfd in{socket_, POLLIN, 0};
  if (::poll(&in, 1, static_cast<int>(left.count())) <= 0) return false;
  char buffer[65536];
  const ssize_t got = ::read(socket_, buffer, sizeof buffer);
  if (got <= 0) {
    ended_ = true;
    return false;
  }
  buffer_.append(buffer, static_cast<std::size_t>(got));
  return true;
}

void WebClient::Send(int opcode, std::string_view payload) {
  std::string frame;
  // The high bit marks a final, unfragmented frame: kBinary goes out as 0x82.
  frame.push_back(static_cast<char>(0x80 | opcode));
  const std::size_t size = payload.size();
  // The high bit of the length byte says the payload is masked. 5 bytes give 0x85; 300 give 0xFE
  // 0x01 0x2C; from 65536 on, 0xFF and eight bytes follow, highest first.
  if (size < 126) {
    frame.push_back(static_cast<char>(0x80 | size));
  } else if (size < 65536) {
    frame.push_back(static_cast<char>(0x80 | 126));
    frame.push_back(static_cast<char>(size >> 8));
    frame.push_back(static_cast<char>(size & 0xFF));
  } else {
    frame.push_back(static_cast<char>(0x80 | 127));
    for (int shift = 56; shift >= 0; shift -= 8)
      frame.push_back(static_cast<char>((size >> shift) & 0xFF));
  }
  const unsigned char mask[4] = {0x12, 0x34, 0x56, 0x78};
  frame.append(reinterpret_cast<const char*>(mask), 4);
  for (std::size_t i = 0; i < size; ++i)
    frame.push_back(static_cast<char>(payload[i] ^ static_cast<char>(mask[i % 4])));
  SendAll(socket_, frame);
}

// Takes a frame from the buffer before reading more, so one already there is returned even with no
// time left. Pongs and the close reply are sent from here, so they go out only while a test keeps
// calling.
std::optional<WebClient::Frame> WebClient::Next(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (buffer_.size() >= 2) {
      const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(buffer_[i]); };
      std::size_t size = byte(1) & 0x7F;
      std::size_t head = 2;
      if (size == 126 && buffer_.size() >= 4) {
        size = (std::size_t{byte(2)} << 8) | byte(3);
        head = 4;
      } else if (size == 127 && buffer_.size() >= 10) {
        size = 0;
        for (std::size_t i = 2; i < 10; ++i) size = (size << 8) | byte(i);
        head = 10;
      }
      // While the longer length has not fully arrived, head is still 2 and size still holds the
      // marker 126 or 127, which must not be taken as a length.
      const bool sized = (byte(1) & 0x7F) < 126 || head > 2;
      if (sized && buffer_.size() >= head + size) {
        Frame frame{byte(0) & 0x0F, buffer_.substr(head, size)};
        buffer_.erase(0, head + size);
        // Opcode 0 continues a fragmented message, so its payload joins the bytes collected.
        if (frame.opcode == kBinary || frame.opcode == 0) received_ += frame.payload;
        if (frame.opcode == kText) words_ += frame.payload + "\n";
        if (frame.opcode == kPing && answerPings) Send(kPong, frame.payload);
        // A close is answered with a close, as browsers do.
        if (frame.opcode == kClose && !closeAnswered_) {
          closeAnswered_ = true;
          // The first two payload bytes of a close are its status code; an empty close gets an
          // empty answer.
          Send(kClose, frame.payload.substr(0, 2));
        }
        return frame;
      }
    }
    if (!Fill(deadline)) return std::nullopt;
  }
}

// Searches everything received so far, so text split across frames is found, and text from before
// the call counts at once.
bool WebClient::WaitFor(std::string_view text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (received_.find(text) == std::string::npos) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0 || !Next(left)) return false;
  }
  return true;
}

bool WebClient::WaitForEnd(std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (!ended_) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // The result is ignored: the loop runs for the side effect, ended_ being set by Fill() once
    // the buffered frames are used up.
    Next(left);
  }
  return true;
}

}  // namespace taviron::telnetd_test
