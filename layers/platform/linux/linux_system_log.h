// The system log on Linux: syslog(3) with ident "taviron" and facility
// LOG_USER, and beside it the log channel a program that runs the door (the
// telnet adapter, the host bridge) may hand over.
#pragma once

#include <memory>

#include "layers/platform/system_log.h"

namespace taviron::platform::linux_host {

class LinuxSystemLog : public SystemLog {
 public:
  LinuxSystemLog();
  ~LinuxSystemLog() override;
  LinuxSystemLog(const LinuxSystemLog&) = delete;
  LinuxSystemLog& operator=(const LinuxSystemLog&) = delete;

  void Write(std::string_view line) override;
};

// The environment variable that names the inherited descriptor of the log
// channel. Only the adapter and the bridge set it; a BBS passes nothing.
inline constexpr char kLogChannelVariable[] = "TAVIRON_LOG_FD";

// Writes every line to `first` and, as one write of the line and "\n", to
// the channel's descriptor; a full channel drops the line rather than hold
// up the caller's session.
class ChannelLog : public SystemLog {
 public:
  ChannelLog(std::unique_ptr<SystemLog> first, int channel);
  ~ChannelLog() override;
  ChannelLog(const ChannelLog&) = delete;
  ChannelLog& operator=(const ChannelLog&) = delete;

  void Write(std::string_view line) override;

 private:
  std::unique_ptr<SystemLog> first_;
  int channel_;
};

// The descriptor that kLogChannelVariable names when it is a pipe or a
// socket, made close-on-exec and non-blocking, and the variable removed so
// that the programs the door runs see neither; -1 when there is none.
int TakeLogChannel();

// `log` with the channel beside it when one was handed over.
std::unique_ptr<SystemLog> WithLogChannel(std::unique_ptr<SystemLog> log);

}  // namespace taviron::platform::linux_host
