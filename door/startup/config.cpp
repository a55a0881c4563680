// Reads TAVIRON.CFG: nine values, one per line, with comment lines that
// begin with ";" in the very first column allowed anywhere among them.
#include "door/startup/config.h"

#include <array>
#include <optional>
#include <string>
#include <utility>

namespace taviron::startup {

namespace {

constexpr char kConfigFile[] = "TAVIRON.CFG";

// The next line that is not a comment, or nothing at the end of the file.
std::optional<std::string> NextValue(platform::TextReader& reader) {
  for (;;) {
    auto line = reader.ReadLine();
    if (!line || line->empty() || line->front() != ';') return line;
  }
}

void DropOneTrailingBackslash(std::string& value) {
  if (!value.empty() && value.back() == '\\') value.pop_back();
}

}  // namespace

void ReadDoorConfig(Session& session) {
  auto reader = session.platform.files.OpenText(kConfigFile);
  if (!reader) {
    Fail(session);
    return;
  }
  DoorConfig& config = session.config;
  const std::array<std::string*, 9> fields = {
      &config.bbsName,    &config.unusedValue, &config.systemDir,
      &config.workDir,    &config.biModemDir,  &config.biModemLog,
      &config.nodeNumber, &config.yellStart,   &config.yellEnd};
  for (std::string* field : fields) {
    auto value = NextValue(*reader);
    if (!value) {
      Fail(session);
      return;
    }
    *field = std::move(*value);
  }
  // The three directories are joined to file names with a backslash of
  // their own, so one written at the end of the value is dropped.
  DropOneTrailingBackslash(config.systemDir);
  DropOneTrailingBackslash(config.workDir);
  DropOneTrailingBackslash(config.biModemDir);
}

}  // namespace taviron::startup
