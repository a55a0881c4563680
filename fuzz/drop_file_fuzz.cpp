// Fuzzes the reading of the node's drop file and the open request built from
// it: the settings never hold a line end, and whatever reaches the serial
// layer is the port name, a colon, the settings and the fixed options. The
// node check's rule refuses exactly the drop files the door does.
#include <string>
#include <utility>
#include <vector>

#include "door/startup/drop_file.h"
#include "fuzz/fuzz_check.h"
#include "layers/node_check/caller_files.h"

using namespace taviron;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::FakeSession fake;
  fake.session.config.nodeNumber = "1";
  fake.machine.files.Put("C:\\BBS\\DORINFO1.DEF", fuzz::Bytes(data, size));
  fake.session.failureMode = FailureMode::DropFileError;
  // The node check reads the lines with the same reader the door uses.
  std::vector<std::string> lines;
  auto reader = fake.machine.files.OpenText("C:\\BBS\\DORINFO1.DEF");
  while (reader && lines.size() < node_check::kDropFileLines) {
    auto line = reader->ReadLine();
    if (!line) break;
    lines.push_back(std::move(*line));
  }
  reader.reset();
  const bool refused = node_check::DropFileFault(lines).has_value();
  const bool read =
      fuzz::Completes(fake.session, FailureMode::DropFileError, startup::ReadDropFile);
  FUZZ_REQUIRE(read == !refused);
  if (!read) return 0;
  const DropFileInfo& drop = fake.session.drop;
  FUZZ_REQUIRE(drop.portName.find('\n') == std::string::npos);
  FUZZ_REQUIRE(drop.lineSettings.find('\n') == std::string::npos);

  const FailureMode standing = fake.session.failureMode;
  const bool opened =
      fuzz::Completes(fake.session, FailureMode::ModemError, startup::OpenCallerLine);
  const auto& requests = fake.machine.line.openRequests;
  const bool local = !drop.lineSettings.empty() && drop.lineSettings.front() == '0';
  FUZZ_REQUIRE(requests.size() == (local ? 0u : 1u));
  if (!local) {
    FUZZ_REQUIRE(requests.front() == drop.portName + ":" + drop.lineSettings + ",rs,ds,RB5000");
  }
  // The opening's own mode ends with it.
  if (opened) FUZZ_REQUIRE(fake.session.failureMode == standing);
  return 0;
}
