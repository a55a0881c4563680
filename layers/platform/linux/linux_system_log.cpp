// syslog(3) under the ident "taviron". The connection is opened lazily by the
// first line, so a door that never logs never touches the log socket.
#include "layers/platform/linux/linux_system_log.h"

#include <syslog.h>

#include <string>

namespace taviron::platform::linux_host {

LinuxSystemLog::LinuxSystemLog() {
  ::openlog("taviron", LOG_PID, LOG_USER);
}

LinuxSystemLog::~LinuxSystemLog() {
  ::closelog();
}

void LinuxSystemLog::Write(std::string_view line) {
  const std::string text(line);
  ::syslog(LOG_USER | LOG_INFO, "%s", text.c_str());
}

}  // namespace taviron::platform::linux_host
