// A system log of the test's own: the test process moves into a private
// mount namespace whose /dev is a fresh tmpfs holding the few devices the
// tests use and, at /dev/log, a datagram socket read here. Programs started
// afterwards write their syslog(3) lines to it; the host's log sees none.
#pragma once

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace taviron::e2e {

class PrivateSyslog {
 public:
  PrivateSyslog();
  ~PrivateSyslog();
  PrivateSyslog(const PrivateSyslog&) = delete;
  PrivateSyslog& operator=(const PrivateSyslog&) = delete;

  // False when the namespace or the socket could not be made; Why() says.
  bool Ready() const { return socket_ >= 0; }
  const std::string& Why() const { return why_; }
  // The message part of every line received so far from `ident`
  // (after "ident[pid]: ").
  std::vector<std::string> Messages(const std::string& ident = "taviron");
  // Every datagram as it came, priority and ident included.
  std::vector<std::string> Raw();

 private:
  // Makes the namespace and the socket; what failed, empty when nothing did.
  std::string Build();
  // Reads the socket until the stop pipe is written: a datagram socket's
  // queue is short, and a full one would hold its writers.
  void Collect();
  // Moves every datagram waiting on the socket into raw_; mutex_ held.
  void DrainLocked();

  int socket_ = -1;
  int stop_[2] = {-1, -1};
  std::thread reader_;
  std::mutex mutex_;
  std::filesystem::path oldDev_;
  std::string why_;
  std::vector<std::string> raw_;
};

}  // namespace taviron::e2e
