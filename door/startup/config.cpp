// Reads TAVIRON.CFG: nine values, one per line, with comment lines that
// begin with ";" in the very first column allowed anywhere among them.
#include "door/startup/config.h"

#include <array>
#include <string>
#include <utility>

#include "layers/node_check/door_config.h"

namespace taviron::startup {

void ReadDoorConfig(Session& session) {
  auto& files = session.platform.files;
  auto reader = files.OpenText(node_check::kConfigFileName);
  if (!reader) {
    FailWith(session, files.LastFailure());
    return;
  }
  auto values = node_check::ReadConfigValues(*reader);
  if (!values) {
    FailWith(session,
             files.HostPath(node_check::kConfigFileName) + ": ends before its ninth value");
    return;
  }
  DoorConfig& config = session.config;
  const std::array<std::string*, node_check::kConfigValueCount> fields = {
      &config.bbsName,    &config.unusedValue, &config.systemDir,
      &config.workDir,    &config.biModemDir,  &config.biModemLog,
      &config.nodeNumber, &config.yellStart,   &config.yellEnd};
  for (std::size_t i = 0; i < fields.size(); ++i) *fields[i] = std::move((*values)[i]);
  // The three directories are joined to file names with a backslash of
  // their own, so one written at the end of the value is dropped.
  for (std::string* directory : {&config.systemDir, &config.workDir, &config.biModemDir}) {
    *directory = node_check::WithoutTrailingBackslash(std::move(*directory));
  }
}

}  // namespace taviron::startup
