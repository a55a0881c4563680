// The system log on Linux: syslog(3) with ident "taviron" and facility LOG_USER.
#pragma once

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

}  // namespace taviron::platform::linux_host
